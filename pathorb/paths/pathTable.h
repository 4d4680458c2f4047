#pragma once

// One named path's table as a read gives it: rows [row number, x, y, z] numbered from 1,
// the largest coordinates (the loader's rule), times, one a row or none, and the value
// columns a long-form file holds beside them (a sensor's reading: one a row each).

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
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

// An id made of a name a file gives (a GPS track's, a capture's marker label): every
// byte an id cannot hold made "_", cut to kLongestPathId bytes; "" for a name of none.
inline std::string pathIdFrom(const std::string& name) {
    std::string id = name.substr(0, kLongestPathId);
    for (char& c : id) {
        if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 0x7f) c = '_';
    }
    return id;
}

// Gap rows (a capture's marker hidden from every camera, a named file's empty field):
// isGapRow and gapRow, state.h.

struct PathTable {
    std::vector<PointRow> rows;
    std::array<double, 3> maxima{};
    std::vector<double> times;
    // With times: the seconds from its file's first time to its own first, when one file
    // holds many paths recorded together (0 for a file of one path).
    double startSeconds = 0.0;
    using ValueColumn = ::ValueColumn;
    std::vector<ValueColumn> columns;
};

// The axis maxima by the loader's rule, over the rows that are not gaps: the first one's
// values, then every strictly larger.
inline void takeMaximaOfRows(PathTable& table) {
    bool first = true;
    for (const PointRow& row : table.rows) {
        if (isGapRow(row)) continue;
        for (std::size_t axis = 0; axis < 3; ++axis) {
            if (first || row[axis + 1] > table.maxima[axis]) table.maxima[axis] = row[axis + 1];
        }
        first = false;
    }
}

// A read of a file into tables: one (a plain point file) or one an id (long form), or why not.
struct PathTablesRead {
    std::string failure;  // empty when read
    std::vector<std::pair<std::string, PathTable>> tables;
};

// The tables of one file start on its times: each one with times, its first time's
// seconds after the earliest first time among them.
inline void startTogether(std::vector<std::pair<std::string, PathTable>>& tables) {
    double earliest = std::numeric_limits<double>::infinity();
    for (const auto& entry : tables) {
        if (!entry.second.times.empty()) earliest = std::min(earliest, entry.second.times.front());
    }
    for (auto& entry : tables) {
        if (!entry.second.times.empty()) entry.second.startSeconds = entry.second.times.front() - earliest;
    }
}
