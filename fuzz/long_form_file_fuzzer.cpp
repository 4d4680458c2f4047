// Arbitrary bytes as a long-form file (many paths in one table), read as the load-long
// command reads it, from an open descriptor, and as text in memory: both reads must give
// the same tables or the same refusal, and the same again with CR LF line ends for LF
// ones. A read's tables must keep the reader's promises (ids, row numbers, finite numbers
// in range, times that never go back, a value for every row), and a refusal must name the
// file and hold only printable ASCII, whatever bytes the file held.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "decimalField.h"
#include "loading/loadFailure.h"
#include "paths/longFormFile.h"

namespace {

const char* const kFileName = "long.csv";

int longFormFile = -1;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "long_form_file_fuzzer: %s\n", what);
    std::abort();
}

void replaceFile(const std::string& content) {
    if (::ftruncate(longFormFile, 0) != 0) fail("cannot empty the long-form file");
    std::size_t written = 0;
    while (written < content.size()) {
        const ssize_t n =
            ::pwrite(longFormFile, content.data() + written, content.size() - written, static_cast<off_t>(written));
        if (n <= 0) fail("cannot write the long-form file");
        written += static_cast<std::size_t>(n);
    }
}

bool sameBytes(const void* a, const void* b, std::size_t size) { return size == 0 || std::memcmp(a, b, size) == 0; }

bool sameTable(const PathTable& a, const PathTable& b) {
    if (a.rows.size() != b.rows.size() || a.times.size() != b.times.size() || a.columns.size() != b.columns.size() ||
        !sameBytes(a.rows.data(), b.rows.data(), a.rows.size() * sizeof(PointRow)) ||
        !sameBytes(a.times.data(), b.times.data(), a.times.size() * sizeof(double)) ||
        !sameBytes(a.maxima.data(), b.maxima.data(), sizeof a.maxima)) {
        return false;
    }
    for (std::size_t at = 0; at < a.columns.size(); ++at) {
        const auto& x = a.columns[at];
        const auto& y = b.columns[at];
        if (x.name != y.name || x.values.size() != y.values.size() ||
            !sameBytes(x.values.data(), y.values.data(), x.values.size() * sizeof(float))) {
            return false;
        }
    }
    return true;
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

bool isPrintable(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c >= 0x20 && c < 0x7f; });
}

bool isIdLike(const std::string& text) {
    return !text.empty() && text.size() <= kLongestPathId &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return c > ' ' && c < 0x7f; });
}

bool inRange(double value) { return std::fabs(value) <= kLargestWholeNumber; }

void checkTable(const PathTable& table) {
    if (table.rows.empty()) fail("a path without rows");
    if (!table.times.empty() && table.times.size() != table.rows.size()) fail("times that are not one a row");
    for (std::size_t at = 0; at < table.rows.size(); ++at) {
        const PointRow& row = table.rows[at];
        if (row[0] != static_cast<double>(at + 1)) fail("rows not numbered from 1 in order");
        if (!inRange(row[1]) || !inRange(row[2]) || !inRange(row[3])) fail("a coordinate out of range");
    }
    for (std::size_t at = 0; at < table.times.size(); ++at) {
        if (!inRange(table.times[at])) fail("a time out of range");
        if (at > 0 && table.times[at] < table.times[at - 1]) fail("a time goes back");
    }
    for (const PathTable::ValueColumn& column : table.columns) {
        if (!isIdLike(column.name)) fail("a value column with a name no header could give");
        if (column.values.size() != table.rows.size()) fail("a value column without a value a row");
        for (const float value : column.values) {
            if (!std::isfinite(value)) fail("a value column holds a value that is not finite");
        }
    }
}

void checkRead(const PathTablesRead& read) {
    if (read.failure.empty() == read.tables.empty()) fail("a read with neither tables nor a failure, or both");
    if (!read.failure.empty()) {
        if (read.failure.compare(0, std::strlen(kFileName) + 2, std::string(kFileName) + ": ") != 0) {
            fail("a refusal that does not name the file");
        }
        if (!isPrintable(read.failure)) fail("a refusal with bytes that are not printable ASCII");
        return;
    }
    if (read.tables.size() > kMostLongFormPaths) fail("more paths than a file may hold");
    for (std::size_t at = 0; at < read.tables.size(); ++at) {
        if (!isIdLike(read.tables[at].first)) fail("an id outside the id rules");
        for (std::size_t before = 0; before < at; ++before) {
            if (read.tables[before].first == read.tables[at].first) fail("one id given two paths");
        }
        checkTable(read.tables[at].second);
    }
}

// The file read from its descriptor, which must read as the text does.
PathTablesRead readBothWays(const std::string& content) {
    replaceFile(content);
    const PathTablesRead fromFile = readLongFormFrom(longFormFile, kFileName);
    if (!sameRead(fromFile, readLongFormText(content, kFileName))) fail("the file and its text read differently");
    return fromFile;
}

// CR LF ends every line the LF ends did, so the lines and their numbers are the same. A
// file of UTF-16 text is told by its bytes' pattern, which carriage returns change: either
// form that looks like it is refused as what it is, not read by lines.
bool looksLikeUtf16Text(const std::string& content) {
    const auto* head = reinterpret_cast<const unsigned char*>(content.data());
    return looksLikeUtf16(head, std::min(content.size(), kUtf16SampleBytes));
}

void checkCarriageReturns(const std::string& content, const PathTablesRead& read) {
    if (content.find('\r') != std::string::npos) return;
    std::string withCarriageReturns;
    for (const char byte : content) {
        if (byte == '\n') withCarriageReturns += '\r';
        withCarriageReturns += byte;
    }
    if (looksLikeUtf16Text(content) || looksLikeUtf16Text(withCarriageReturns)) return;
    if (!sameRead(readBothWays(withCarriageReturns), read)) fail("CR LF line ends read differently from LF");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    longFormFile = ::memfd_create("long.csv", MFD_CLOEXEC);
    if (longFormFile < 0) fail("no memory file for the long-form file");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string content(reinterpret_cast<const char*>(data), size);
    const PathTablesRead read = readBothWays(content);
    checkRead(read);
    checkCarriageReturns(content, read);
    return 0;
}
