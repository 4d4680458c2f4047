#pragma once

#include "state.h"

// The point file the file command loads, looked up in the working directory.
constexpr const char* kPointFileName = "3dpoints.csv";

// Reads the comma-separated point file at path into state. pointTable becomes one row
// [line number, x, y, z] per line; rowCount the number of rows plus one; maxX, maxY and
// maxZ the largest coordinates of this load (0.0 when it has no rows). Returns false,
// changing nothing, when the file cannot be opened. Large files are parsed on several
// threads with the same result (pointFileParse.h).
bool loadPointTable(VisualizerState& state, const char* path);
