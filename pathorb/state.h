#pragma once

#include <array>
#include <vector>

// One point of the path: [row number, x, y, z].
using PointRow = std::array<double, 4>;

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
