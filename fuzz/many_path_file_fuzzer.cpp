// Arbitrary bytes as a file of many paths in one of the formats load-long reads besides
// long-form tables (the first byte picks it: GPX, C3D or TRC), read from an open descriptor
// and from memory: both reads must give the same tables or the same refusal. A read's
// tables must keep the readers' promises (ids by the id rules and each once, rows numbered
// from 1, finite coordinates or a gap, times that never go back, a start on the file's
// times, a value a row), and a refusal must name the file.
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "paths/c3dFile.h"
#include "paths/gpxFile.h"
#include "paths/trcFile.h"

namespace {

const char* const kFileName = "paths.file";

int pathsFile = -1;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "many_path_file_fuzzer: %s\n", what);
    std::abort();
}

void replaceFile(const std::string& content) {
    if (::ftruncate(pathsFile, 0) != 0) fail("cannot empty the file");
    std::size_t written = 0;
    while (written < content.size()) {
        const ssize_t n =
            ::pwrite(pathsFile, content.data() + written, content.size() - written, static_cast<off_t>(written));
        if (n <= 0) fail("cannot write the file");
        written += static_cast<std::size_t>(n);
    }
}

bool sameTable(const PathTable& a, const PathTable& b) {
    // Bytes, not values: gap rows hold NaNs.
    const auto same = [](const auto& x, const auto& y) {
        return x.size() == y.size() && (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof x[0]) == 0);
    };
    if (!same(a.rows, b.rows) || !same(a.times, b.times) || a.columns.size() != b.columns.size()) return false;
    for (std::size_t at = 0; at < a.columns.size(); ++at) {
        if (a.columns[at].name != b.columns[at].name || !same(a.columns[at].values, b.columns[at].values)) return false;
    }
    return std::memcmp(&a.maxima, &b.maxima, sizeof a.maxima) == 0 && a.startSeconds == b.startSeconds;
}

bool sameRead(const PathTablesRead& a, const PathTablesRead& b) {
    if (a.failure != b.failure || a.tables.size() != b.tables.size()) return false;
    for (std::size_t at = 0; at < a.tables.size(); ++at) {
        if (a.tables[at].first != b.tables[at].first || !sameTable(a.tables[at].second, b.tables[at].second)) {
            return false;
        }
    }
    return true;
}

void checkTable(const PathTable& table) {
    if (table.rows.empty()) fail("a path without rows");
    if (!table.times.empty() && table.times.size() != table.rows.size()) fail("times that are not one a row");
    for (std::size_t at = 0; at < table.rows.size(); ++at) {
        const PointRow& row = table.rows[at];
        if (row[0] != static_cast<double>(at + 1)) fail("rows not numbered from 1 in order");
        const bool finite = std::isfinite(row[1]) && std::isfinite(row[2]) && std::isfinite(row[3]);
        if (!finite && !isGapRow(row)) fail("a coordinate not finite, in a row that is no gap");
    }
    for (std::size_t at = 0; at < table.times.size(); ++at) {
        if (!std::isfinite(table.times[at])) fail("a time not finite");
        if (at > 0 && table.times[at] < table.times[at - 1]) fail("a time goes back");
    }
    if (!(table.startSeconds >= 0) || !std::isfinite(table.startSeconds)) fail("a start before the file's");
    for (const PathTable::ValueColumn& column : table.columns) {
        if (column.values.size() != table.rows.size()) fail("a value column without a value a row");
    }
}

void checkRead(const PathTablesRead& read) {
    if (read.failure.empty() == read.tables.empty()) fail("a read with neither tables nor a failure, or both");
    if (!read.failure.empty()) {
        if (read.failure.compare(0, std::strlen(kFileName) + 2, std::string(kFileName) + ": ") != 0) {
            fail("a refusal that does not name the file");
        }
        return;
    }
    std::set<std::string> ids;
    for (const auto& [id, table] : read.tables) {
        if (!isPathId(id)) fail("an id outside the id rules");
        if (!ids.insert(id).second) fail("one id given two paths");
        checkTable(table);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    pathsFile = ::memfd_create("track.gpx", MFD_CLOEXEC);
    if (pathsFile < 0) fail("no memory file for the file");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string content(reinterpret_cast<const char*>(data) + 1, size - 1);
    replaceFile(content);
    PathTablesRead fromFile, fromMemory;
    switch (data[0] % 3) {
        case 0:
            fromFile = readGpxFrom(pathsFile, kFileName);
            fromMemory = readGpxText(content, kFileName);
            break;
        case 1:
            fromFile = readC3dFrom(pathsFile, kFileName);
            fromMemory = readC3dBytes(content, kFileName);
            break;
        default:
            fromFile = readTrcFrom(pathsFile, kFileName);
            fromMemory = readTrcText(content, kFileName);
            break;
    }
    if (!sameRead(fromFile, fromMemory)) fail("the file and its bytes read differently");
    checkRead(fromFile);
    return 0;
}
