#pragma once

// Rows appended at the end of the table in place, as a live stream sends them.
//
// An appended row continues the row numbers (the last row's number plus one; 1 in an
// empty table); the axis maxima follow the loader's rule row by row (the first row's
// value, then every strictly larger one), so the scene's scale follows them; rowCount
// stays rows + 1. The table's times stay one a row: a table with times takes only rows
// with times, none before the row above it; a table with rows and no times takes no
// times; an empty table takes either. A batch goes in whole or not at all: every value
// finite, at least one row, whole rows, no more values than the largest packet the
// program takes holds (a stream's: OSC over TCP).

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ofxOscDecoder.h"
#include "state.h"

// The largest packet taken (kLargestOscStreamPacket) holds no more 4-byte numbers than this.
constexpr std::size_t kMostAppendValues = kLargestOscStreamPacket / 4;

struct AppendBatch {
    std::vector<std::array<double, 3>> points;  // x, y, z
    std::vector<double> times;                  // empty, or one a point
};

// The rows of a bulk message: columns 3 (x y z) or 4 (x y z t) a row, one row after the
// other in values. Or why the values are not such rows.
std::variant<AppendBatch, std::string> batchFromValues(double columns, const std::vector<double>& values);

// The values of a blob of little-endian 32-bit floats (as numpy's float32 tobytes() on
// most machines gives them), or why the bytes are not such floats.
std::variant<std::vector<double>, std::string> valuesFromLittleEndianFloats(const std::string& bytes);

// Why batch cannot go at the end of rows (whose times are tableTimes), for any track.
std::optional<std::string> appendRefusal(const std::vector<PointRow>& rows, const std::vector<double>& tableTimes,
                                         const AppendBatch& batch);
// The same for the main path's table.
std::optional<std::string> appendRefusal(const VisualizerState& state, const std::vector<double>& tableTimes,
                                         const AppendBatch& batch);

// Puts an accepted batch's points at the end of rows, maxima (x, y, z) following them by
// the loader's rule; the times are the caller's to keep.
void appendPoints(std::vector<PointRow>& rows, const std::array<double*, 3>& maxima, const AppendBatch& batch);
// The same for the main path's table (its times are the loader's to keep:
// BackgroundLoads::appendTimes), its row count following.
void appendToTable(VisualizerState& state, const AppendBatch& batch);
