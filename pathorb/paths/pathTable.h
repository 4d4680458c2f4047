#pragma once

// One named path's table as a read gives it: rows [row number, x, y, z] numbered from 1,
// the largest coordinates (the loader's rule), times, one a row or none, and the value
// columns a long-form file holds beside them (a sensor's reading: one a row each).

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "state.h"
#include "valueColumn.h"

// A path's id: 1 to kLongestPathId bytes of printable ASCII other than spaces, as
// commands, long-form files and appends name paths.
constexpr std::size_t kLongestPathId = 64;
constexpr const char* kBadPathId = "the id must be 1 to 64 printable characters without spaces";
inline bool isPathId(const std::string& id) {
    if (id.empty() || id.size() > kLongestPathId) return false;
    for (const unsigned char c : id) {
        if (c <= ' ' || c >= 0x7f) return false;
    }
    return true;
}

struct PathTable {
    std::vector<PointRow> rows;
    std::array<double, 3> maxima{};
    std::vector<double> times;
    using ValueColumn = ::ValueColumn;
    std::vector<ValueColumn> columns;
};

// A read of a file into tables: one (a plain point file) or one an id (long form), or why not.
struct PathTablesRead {
    std::string failure;  // empty when read
    std::vector<std::pair<std::string, PathTable>> tables;
};
