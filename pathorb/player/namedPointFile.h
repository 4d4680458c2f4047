#pragma once

#include <string>
#include <vector>

#include "state.h"

// The named load: reads a point file a user names (/pathorb/load, the command line) into
// a new table, taking what real files hold beyond the point file's own format:
//   - a UTF-8 byte-order mark;
//   - a header line: a first line in which no field starts a number (skipped);
//   - blank lines (skipped) and CRLF line ends;
//   - the separator of the first data line: a tab, else a semicolon, else a comma, else
//     runs of spaces.
// Each field reads as the point file's loader reads it (atof), and a line with fewer than
// three fields keeps the previous line's remaining coordinates, so a point file gives
// the same numbers either way. Unlike that loader it refuses what is not a table: a
// data line with a field that does not start a number, a file that cannot be opened or
// read, or one that holds no row. The reason names the file and the first bad line.
//
// The caller installs the table only when the read succeeded, so a failed load leaves
// the table it had.

struct NamedPointTable {
    std::vector<PointRow> rows;
    double maxX = 0.0;
    double maxY = 0.0;
    double maxZ = 0.0;
    int linesSkipped = 0;  // header and blank lines
};

struct NamedLoadResult {
    bool loaded = false;
    std::string failure;  // when not loaded
    NamedPointTable table;
};

NamedLoadResult readNamedPointFile(const std::string& path);

// Replaces state's table, row count and maxima with table's.
void installPointTable(VisualizerState& state, NamedPointTable&& table);
