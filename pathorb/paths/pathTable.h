#pragma once

// One named path's table as a read gives it: rows [row number, x, y, z] numbered from 1,
// the largest coordinates (the loader's rule), and times, one a row or none.

#include <array>
#include <string>
#include <vector>

#include "state.h"

struct PathTable {
    std::vector<PointRow> rows;
    std::array<double, 3> maxima{};
    std::vector<double> times;
};

// A read of a file into tables: one (a plain point file) or one an id (long form), or why not.
struct PathTablesRead {
    std::string failure;  // empty when read
    std::vector<std::pair<std::string, PathTable>> tables;
};
