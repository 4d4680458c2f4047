#include "pointTable.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/tokenizer.hpp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "decimalField.h"

namespace {

// Bytes read from the file at a time; a line longer than this grows the buffer.
constexpr std::size_t kReadChunkSize = std::size_t{1} << 20;
// Storage kept from an earlier, longer table may hold at most a quarter more rows than
// the load needs (40 bytes a row at most); beyond that it is given back.
constexpr std::size_t kSpareRowsDivisor = 4;
// Fields a line contributes: x, y and z. Further fields have no place in a row.
constexpr std::size_t kCoordinatesPerRow = 3;

// A field as the tokenizer finds it: a stretch of the line rather than a copy.
struct FieldSpan {
    const char* begin = nullptr;
    const char* end = nullptr;
    void assign(const char* first, const char* last) {
        begin = first;
        end = last;
    }
};

// The separator's own delimiter test asks the standard character traits, which call
// memchr for every character of the file; one comparison per delimiter is all a single
// comma needs.
struct DelimiterTraits : std::char_traits<char> {
    static const char* find(const char* delimiters, std::size_t count, const char& c) {
        for (; count != 0; --count, ++delimiters) {
            if (*delimiters == c) return delimiters;
        }
        return nullptr;
    }
};

using FieldSeparator = boost::char_separator<char, DelimiterTraits>;
using FieldTokenizer = boost::tokenizer<FieldSeparator, const char*, FieldSpan>;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

const char* findNewline(const char* begin, const char* end) {
    return static_cast<const char*>(std::memchr(begin, '\n', static_cast<std::size_t>(end - begin)));
}

// Bytes read from the file, in one allocation made once per load and shared by its two
// passes. Left uninitialised: every byte is written by fread before it is read.
class ReadBuffer {
public:
    ReadBuffer() : bytes(new char[kReadChunkSize]), capacity(kReadChunkSize) {}
    char* data() const { return bytes.get(); }
    std::size_t size() const { return capacity; }
    // Twice the room, keeping the first `kept` bytes.
    void grow(std::size_t kept) {
        std::unique_ptr<char[]> larger(new char[capacity * 2]);
        std::memcpy(larger.get(), bytes.get(), kept);
        bytes = std::move(larger);
        capacity *= 2;
    }

private:
    std::unique_ptr<char[]> bytes;
    std::size_t capacity;
};

// Hands every line of file to onLine as [begin, end) without its line feed, and the last
// line too when the file does not end with one. A carriage return before the line feed
// (or before the end of the file) goes with it, so that CRLF files read like LF files. A read error ends the file like
// its end.
template <typename OnLine>
void forEachLine(std::FILE* file, ReadBuffer& buffer, OnLine&& onLine) {
    std::size_t held = 0;  // bytes of a line not finished by the chunks read so far
    for (;;) {
        if (held == buffer.size()) buffer.grow(held);
        const std::size_t got = std::fread(buffer.data() + held, 1, buffer.size() - held, file);
        if (got == 0) break;
        const char* cursor = buffer.data();
        const char* const end = buffer.data() + held + got;
        while (const char* newline = findNewline(cursor, end)) {
            const char* lineEnd = newline;
            if (lineEnd != cursor && lineEnd[-1] == '\r') --lineEnd;
            onLine(cursor, lineEnd);
            cursor = newline + 1;
        }
        held = static_cast<std::size_t>(end - cursor);
        std::memmove(buffer.data(), cursor, held);
    }
    if (held == 0) return;
    const char* lineEnd = buffer.data() + held;
    // A carriage return that ends the file ends its last line, as it would before a line feed.
    if (lineEnd[-1] == '\r') --lineEnd;
    onLine(buffer.data(), lineEnd);
}

// Lines of a regular file, so that the table is allocated once at its final size; 0
// (no hint) for anything that cannot be read twice.
std::size_t countLines(std::FILE* file, ReadBuffer& buffer) {
    struct stat status {};
    if (::fstat(::fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) return 0;
    std::size_t lines = 0;
    forEachLine(file, buffer, [&lines](const char*, const char*) { ++lines; });
    std::rewind(file);
    return lines;
}

// The table of a large file is megabytes of fresh memory that the load touches page by
// page; in huge pages the kernel takes one fault where it would take 512 (where huge pages
// are to be had: elsewhere the advice changes nothing).
void adviseHugePages(void* data, std::size_t bytes) {
    const auto pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t begin = (first + pageSize - 1) & ~(pageSize - 1);
    const std::uintptr_t end = (first + bytes) & ~(pageSize - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// Builds the rows of one load, line by line, in the storage of the table it replaces:
// a reload of a file of about the same size then touches no fresh memory.
class PointTableBuilder {
public:
    PointTableBuilder(std::vector<PointRow>& rows, std::size_t expectedRows) : rows(rows) {
        rows.clear();
        if (rows.capacity() > expectedRows + expectedRows / kSpareRowsDivisor) std::vector<PointRow>().swap(rows);
        rows.reserve(expectedRows);
        adviseHugePages(rows.data(), rows.capacity() * sizeof(PointRow));
    }

    void addLine(const char* begin, const char* end) {
        std::size_t position = 1;
        for (const FieldSpan& field : FieldTokenizer(begin, end, separator)) {
            scratch[position] = toDouble(field.begin, field.end);
            if (position++ == kCoordinatesPerRow) break;
        }
        scratch[0] = static_cast<double>(rows.size() + 1);
        // Value by value: copying the row whole right after writing its number stalls
        // on the store just made, and this runs once per line.
        PointRow& row = rows.emplace_back();
        for (std::size_t column = 0; column < row.size(); ++column) row[column] = scratch[column];
        noteMaxima(row);
    }

    void storeInto(VisualizerState& state) const {
        state.rowCount = static_cast<int>(rows.size() + 1);
        state.maxX = maxima[1];
        state.maxY = maxima[2];
        state.maxZ = maxima[3];
    }

private:
    void noteMaxima(const PointRow& row) {
        for (std::size_t axis = 1; axis <= kCoordinatesPerRow; ++axis) {
            if (rows.size() == 1 || row[axis] > maxima[axis]) maxima[axis] = row[axis];
        }
    }

    const FieldSeparator separator{","};
    const AtofFieldConverter toDouble;
    // Reused for every line: coordinates that a short line does not reach keep the
    // values of the line before.
    PointRow scratch{};
    PointRow maxima{};
    std::vector<PointRow>& rows;
};

}  // namespace

bool loadPointTable(VisualizerState& state, const char* path) {
    const File file(std::fopen(path, "r"));
    if (!file) return false;
    ReadBuffer buffer;
    PointTableBuilder builder(state.pointTable, countLines(file.get(), buffer));
    forEachLine(file.get(), buffer, [&builder](const char* begin, const char* end) { builder.addLine(begin, end); });
    builder.storeInto(state);
    ++state.tableLoads;
    return true;
}
