#pragma once

// A table of rows as a load leaves it: row numbers from 1, x the row's index (0 up to
// rows - 1, so that a row can be told by its place), y and z 0; rowCount and maxX to
// match. Rate, row and start are the caller's.

#include "state.h"

inline VisualizerState tableOfRows(int rows) {
    VisualizerState state;
    for (int row = 0; row < rows; ++row) state.pointTable.push_back({double(row + 1), double(row), 0.0, 0.0});
    state.rowCount = rows + 1;
    state.maxX = rows > 0 ? rows - 1 : 0;
    return state;
}
