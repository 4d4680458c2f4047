// Arbitrary bytes as a GPX file, read as the load-long command reads one, from an open
// descriptor and as text in memory: both reads must give the same tables or the same
// refusal. A read's tables must keep the reader's promises (ids by the id rules and each
// once, rows numbered from 1, finite coordinates, times that never go back, a start on the
// file's times), and a refusal must name the file.
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "paths/gpxFile.h"

namespace {

const char* const kFileName = "track.gpx";

int gpxFile = -1;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "gpx_file_fuzzer: %s\n", what);
    std::abort();
}

void replaceFile(const std::string& content) {
    if (::ftruncate(gpxFile, 0) != 0) fail("cannot empty the GPX file");
    std::size_t written = 0;
    while (written < content.size()) {
        const ssize_t n =
            ::pwrite(gpxFile, content.data() + written, content.size() - written, static_cast<off_t>(written));
        if (n <= 0) fail("cannot write the GPX file");
        written += static_cast<std::size_t>(n);
    }
}

bool sameTable(const PathTable& a, const PathTable& b) {
    return a.rows == b.rows && a.times == b.times && a.maxima == b.maxima && a.startSeconds == b.startSeconds;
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
        if (!std::isfinite(row[1]) || !std::isfinite(row[2]) || !std::isfinite(row[3])) fail("a coordinate not finite");
    }
    for (std::size_t at = 0; at < table.times.size(); ++at) {
        if (!std::isfinite(table.times[at])) fail("a time not finite");
        if (at > 0 && table.times[at] < table.times[at - 1]) fail("a time goes back");
    }
    if (!(table.startSeconds >= 0) || !std::isfinite(table.startSeconds)) fail("a start before the file's");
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
    gpxFile = ::memfd_create("track.gpx", MFD_CLOEXEC);
    if (gpxFile < 0) fail("no memory file for the GPX file");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string content(reinterpret_cast<const char*>(data), size);
    replaceFile(content);
    const PathTablesRead read = readGpxFrom(gpxFile, kFileName);
    if (!sameRead(read, readGpxText(content, kFileName))) fail("the file and its text read differently");
    checkRead(read);
    return 0;
}
