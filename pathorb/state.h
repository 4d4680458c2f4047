#pragma once

// A table of points is rows [row number, x, y, z] in file order. A row whose x, y and z
// are all kGapCoordinate is a gap: the track has no point at that row (a named file's
// field there was empty or not a number). A gap takes no more memory than a point and
// keeps its row number and time (a capture's marker hidden from every camera is one too);
// what reads the table treats it as no point: its sphere is not drawn, trails break at it (no line to it, from it or
// across it), and the axis maxima, the box the cameras frame and trail thinning pass it by. The core's own rules never
// make one (atof's NaN is another NaN), so a core table draws as it always did.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// One point of the path: [row number, x, y, z].
using PointRow = std::array<double, 4>;

// The quiet NaN a gap row's coordinates hold: its payload tells it from other NaNs.
inline constexpr std::uint64_t kGapCoordinateBits = 0x7ff8000000006761ULL;
inline double gapCoordinate() {
    double value;
    std::memcpy(&value, &kGapCoordinateBits, sizeof value);
    return value;
}
inline bool isGapCoordinate(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits == kGapCoordinateBits;
}
inline bool isGapRow(const PointRow& row) { return isGapCoordinate(row[1]); }
inline void makeGapRow(PointRow& row) { row[1] = row[2] = row[3] = gapCoordinate(); }
inline PointRow gapRow(double rowNumber) {
    PointRow row{rowNumber, 0.0, 0.0, 0.0};
    makeGapRow(row);
    return row;
}

// What the update hook (commands, loading) and the draw hook (playback, scene) share.
// The program holds one instance for the whole run; the main thread alone touches it.
struct VisualizerState {
    std::vector<PointRow> pointTable;
    int rowCount = 0;  // rows of the last load plus one
    double maxX = 0.0;
    double maxY = 0.0;
    double maxZ = 0.0;
    double playbackFps = 0.0;  // rows per second
    int currentRow = 0;        // index into pointTable
    bool animationStarted = false;
    // Counts the loads that replaced pointTable, so that what is built from the table
    // (the trail, the camera's framing) knows when to build again.
    unsigned tableLoads = 0;
    // Counts the rows a row cap dropped from the table's front, so that what was built
    // from the table can drop them too rather than build again.
    unsigned long long rowsDropped = 0;
};

// The row drawn is a gap: there is no point to draw.
inline bool currentRowIsGap(const VisualizerState& state) {
    return state.currentRow >= 0 && static_cast<std::size_t>(state.currentRow) < state.pointTable.size() &&
           isGapRow(state.pointTable[static_cast<std::size_t>(state.currentRow)]);
}
