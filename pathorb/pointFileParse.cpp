#include "pointFileParse.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <boost/token_functions.hpp>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "decimalField.h"

namespace {

// Bytes read from the file at a time; a line longer than this grows the buffer.
constexpr std::size_t kReadChunkSize = std::size_t{1} << 20;
// Bytes looked at at a time while searching for the line feed that ends a chunk.
constexpr std::size_t kBoundarySearchBytes = std::size_t{64} << 10;
// Storage kept from an earlier, longer table may hold at most a quarter more rows than
// the load needs (40 bytes a row at most); beyond that it is given back.
constexpr std::size_t kSpareRowsDivisor = 4;
// Fields a line contributes: x, y and z. Further fields have no place in a row.
constexpr std::size_t kCoordinatesPerRow = 3;
// Where a line's values go while it is parsed: [unused, x, y, z, time].
constexpr std::size_t kTimeSlot = 4;
constexpr std::size_t kSlots = 5;
using LineValues = std::array<double, kSlots>;
// Asks the kernel to map pages writable at once (Linux 5.14 on; older kernels refuse it).
#ifdef MADV_POPULATE_WRITE
constexpr int kPopulateWrite = MADV_POPULATE_WRITE;
#else
constexpr int kPopulateWrite = 23;
#endif
// Smaller tables are mapped quickly enough as they are written.
constexpr std::size_t kPopulateAtLeastBytes = std::size_t{16} << 20;
// Populated at a time (a multiple of the huge page size).
constexpr std::uintptr_t kPopulatePieceBytes = std::uintptr_t{4} << 20;
// The smallest read buffer of a split read's thread: a chunk's size, rounded up to this.
constexpr std::size_t kSmallestChunkBuffer = 4096;
// Each file byte is looked at twice: once counting lines, once parsing them.
constexpr std::uint64_t kPasses = 2;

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

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

const char* findNewline(const char* begin, const char* end) {
    return static_cast<const char*>(std::memchr(begin, '\n', static_cast<std::size_t>(end - begin)));
}

// Bytes read from the file, in one allocation made once per reader and shared by its
// passes. Left uninitialised: every byte is written by a read before it is looked at.
class ReadBuffer {
public:
    explicit ReadBuffer(std::size_t initial = kReadChunkSize) : bytes(new char[initial]), capacity(initial) {}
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

// Hands every line that read() yields to onLine as [begin, end) without its line feed,
// and the last line too when the bytes do not end with one. A carriage return before the
// line feed (or before the end) goes with it, so that CRLF files read like LF files.
// read(into, most) fills up to `most` bytes and gives how many; 0 ends the bytes.
template <typename Read, typename OnLine>
void forEachLine(Read&& read, ReadBuffer& buffer, OnLine&& onLine) {
    std::size_t held = 0;  // bytes of a line not finished by the pieces read so far
    for (;;) {
        if (held == buffer.size()) buffer.grow(held);
        const std::size_t got = read(buffer.data() + held, buffer.size() - held);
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
    // A carriage return that ends the bytes ends their last line, as it would before a line feed.
    if (lineEnd[-1] == '\r') --lineEnd;
    onLine(buffer.data(), lineEnd);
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

// Room for `expected` rows in the storage rows already has, unless that is much larger:
// a reload of a file of about the same size then touches no fresh memory.
void prepareRows(std::vector<PointRow>& rows, std::size_t expected) {
    rows.clear();
    if (rows.capacity() > expected + expected / kSpareRowsDivisor) std::vector<PointRow>().swap(rows);
    rows.reserve(expected);
    adviseHugePages(rows.data(), rows.capacity() * sizeof(PointRow));
}

void addProgress(ParseProgress* progress, std::size_t bytes) {
    if (progress) progress->bytesDone.fetch_add(bytes, std::memory_order_relaxed);
}

bool cancelled(const ParseProgress* progress) { return progress && progress->cancel.load(std::memory_order_relaxed); }

// Reads one line's fields into the slots they reach: field f (from 1) goes to the
// coordinate f while f <= 3 and to the time slot when f is the time column. Returns a
// bit for each slot the line set. One a thread: the separator is used in place.
class LineReader {
public:
    explicit LineReader(int timeColumn)
        : timeColumn(static_cast<std::size_t>(std::max(timeColumn, 0))),
          lastField(std::max(kCoordinatesPerRow, this->timeColumn)) {}

    unsigned read(const char* begin, const char* end, LineValues& values) {
        unsigned setSlots = 0;
        std::size_t field = 1;
        // The separator straight, not through a tokenizer object: that would copy the
        // separator, delimiter string and all, for every line.
        FieldSpan span;
        for (const char* next = begin; separator(next, end, span);) {
            const bool isCoordinate = field <= kCoordinatesPerRow;
            const bool isTime = field == timeColumn;
            if (isCoordinate || isTime) {
                const double value = toDouble(span.begin, span.end);
                if (isCoordinate) {
                    values[field] = value;
                    setSlots |= 1u << field;
                }
                if (isTime) {
                    values[kTimeSlot] = value;
                    setSlots |= 1u << kTimeSlot;
                }
            }
            if (field++ == lastField) break;
        }
        return setSlots;
    }

    bool readsTimes() const { return timeColumn != 0; }

private:
    FieldSeparator separator{","};
    const AtofFieldConverter toDouble;
    std::size_t timeColumn;
    std::size_t lastField;
};

// ---- The sequential reader: the reference. ----

std::size_t fileReader(std::FILE* file, char* into, std::size_t most) { return std::fread(into, 1, most, file); }

// Lines of a regular file, so that the table is allocated once at its final size; 0
// (no hint) for anything that cannot be read twice.
std::size_t countLines(std::FILE* file, ReadBuffer& buffer, ParseProgress* progress) {
    struct stat status {};
    if (::fstat(::fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) return 0;
    if (progress) progress->bytesTotal.store(static_cast<std::uint64_t>(status.st_size) * kPasses);
    std::size_t lines = 0;
    const auto read = [&](char* into, std::size_t most) {
        const std::size_t got = fileReader(file, into, most);
        addProgress(progress, got);
        return got;
    };
    forEachLine(read, buffer, [&lines](const char*, const char*) { ++lines; });
    std::rewind(file);
    return lines;
}

// Builds the rows of one load, line by line.
class SequentialBuilder {
public:
    SequentialBuilder(ParsedPointFile& into, std::size_t expectedRows, int timeColumn)
        : rows(into.rows), times(into.times), lines(timeColumn) {
        prepareRows(rows, expectedRows);
        times.clear();
        if (lines.readsTimes()) times.reserve(expectedRows);
    }

    void addLine(const char* begin, const char* end) {
        timesReached |= (lines.read(begin, end, scratch) & (1u << kTimeSlot)) != 0;
        scratch[0] = static_cast<double>(rows.size() + 1);
        // Value by value: copying the row whole right after writing its number stalls
        // on the store just made, and this runs once per line.
        PointRow& row = rows.emplace_back();
        for (std::size_t column = 0; column < row.size(); ++column) row[column] = scratch[column];
        if (lines.readsTimes()) times.push_back(scratch[kTimeSlot]);
        noteMaxima(row);
    }

    void finish(ParsedPointFile& into) {
        if (!timesReached) std::vector<double>().swap(times);
        into.maxX = maxima[1];
        into.maxY = maxima[2];
        into.maxZ = maxima[3];
    }

private:
    void noteMaxima(const PointRow& row) {
        for (std::size_t axis = 1; axis <= kCoordinatesPerRow; ++axis) {
            if (rows.size() == 1 || row[axis] > maxima[axis]) maxima[axis] = row[axis];
        }
    }

    std::vector<PointRow>& rows;
    std::vector<double>& times;
    LineReader lines;
    // Reused for every line: values that a short line does not reach keep the values of
    // the line before.
    LineValues scratch{};
    PointRow maxima{};
    bool timesReached = false;
};

ParseOutcome parseSequentially(std::FILE* file, const ParseSettings& settings, ParsedPointFile& into) {
    ReadBuffer buffer;
    SequentialBuilder builder(into, countLines(file, buffer, settings.progress), settings.timeColumn);
    bool stopped = false;
    const auto read = [&](char* bytes, std::size_t most) -> std::size_t {
        if (cancelled(settings.progress)) {
            stopped = true;
            return 0;
        }
        const std::size_t got = fileReader(file, bytes, most);
        addProgress(settings.progress, got);
        return got;
    };
    forEachLine(read, buffer, [&builder](const char* begin, const char* end) { builder.addLine(begin, end); });
    if (stopped) return ParseOutcome::cancelled;
    builder.finish(into);
    return ParseOutcome::parsed;
}

// ---- The split reader. ----

// The largest value of one axis over a run of rows, skipping NaNs; the first of equal
// largest values is kept, as the loader's "strictly larger replaces" keeps it.
struct AxisMaximum {
    bool seen = false;
    double value = 0.0;
    void note(double candidate) {
        if (std::isnan(candidate)) return;
        if (!seen || candidate > value) {
            seen = true;
            value = candidate;
        }
    }
    void follow(const AxisMaximum& later) {
        if (later.seen) note(later.value);
    }
};

// Bytes [begin, end) of the file: whole lines, the last ending in a line feed unless the
// chunk ends the file.
struct Chunk {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    std::size_t firstRow = 0;
    std::size_t rows = 0;  // counted in the first pass
    // From the second pass:
    std::size_t parsedRows = 0;
    // Rows (from the chunk's first) before the first line that sets each slot; rows
    // when no line of the chunk does. Those rows take the value from the chunks before.
    std::array<std::size_t, kSlots> unresolvedRows{};
    LineValues lastValues{};                                   // the scratch row after the chunk's last line
    std::array<AxisMaximum, kCoordinatesPerRow + 1> maxima{};  // of the rows resolved within
    bool shortRead = false;
};

// Reads [offset, end) of a file in pieces, noting a read that ends early.
class RangeReader {
public:
    RangeReader(int fd, std::uint64_t begin, std::uint64_t end, ParseProgress* progress)
        : fd(fd), offset(begin), end(end), progress(progress) {}

    std::size_t operator()(char* into, std::size_t most) {
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(most, end - offset));
        if (wanted == 0 || cancelled(progress)) return 0;
        ssize_t got;
        do {
            got = ::pread(fd, into, wanted, static_cast<off_t>(offset));
        } while (got < 0 && errno == EINTR);
        if (got <= 0) {
            endedEarly = true;
            return 0;
        }
        offset += static_cast<std::uint64_t>(got);
        addProgress(progress, static_cast<std::size_t>(got));
        return static_cast<std::size_t>(got);
    }

    bool readAll() const { return !endedEarly && offset == end; }

private:
    int fd;
    std::uint64_t offset;
    std::uint64_t end;
    ParseProgress* progress;
    bool endedEarly = false;
};

// The position just after the first line feed at or after `from`, or size.
std::uint64_t lineBoundaryAfter(int fd, std::uint64_t from, std::uint64_t size) {
    char piece[kBoundarySearchBytes];
    while (from < size) {
        const ssize_t got = ::pread(fd, piece, sizeof piece, static_cast<off_t>(from));
        if (got <= 0) return size;  // a file that shrank: the parse notices
        if (const char* newline = findNewline(piece, piece + got))
            return from + static_cast<std::uint64_t>(newline - piece) + 1;
        from += static_cast<std::uint64_t>(got);
    }
    return size;
}

std::vector<Chunk> splitAtLines(int fd, std::uint64_t size, std::size_t chunkBytes) {
    std::vector<Chunk> chunks;
    std::uint64_t begin = 0;
    while (begin < size) {
        // The line feed that ends a chunk may lie at its nominal end's last byte.
        const std::uint64_t nominalEnd = begin + chunkBytes;
        const std::uint64_t end = nominalEnd >= size ? size : lineBoundaryAfter(fd, nominalEnd - 1, size);
        chunks.push_back(Chunk{begin, end});
        begin = end;
    }
    return chunks;
}

// Runs work(chunk index, buffer) for every chunk on `threads` threads (the caller's among
// them), each taking the next chunk not yet taken.
template <typename Work>
void forEachChunk(std::size_t chunkCount, unsigned threads, std::size_t bufferBytes, Work&& work) {
    std::atomic<std::size_t> next{0};
    const auto worker = [&] {
        ReadBuffer buffer(bufferBytes);
        for (std::size_t index; (index = next.fetch_add(1)) < chunkCount;) work(index, buffer);
    };
    std::vector<std::thread> helpers;
    for (unsigned helper = 1; helper < threads; ++helper) helpers.emplace_back(worker);
    worker();
    for (std::thread& helper : helpers) helper.join();
}

void countChunkLines(int fd, Chunk& chunk, ReadBuffer& buffer, ParseProgress* progress, bool endsFile) {
    RangeReader read(fd, chunk.begin, chunk.end, progress);
    std::size_t lineFeeds = 0;
    char last = '\n';
    for (std::size_t got; (got = read(buffer.data(), buffer.size())) != 0;) {
        for (const char *cursor = buffer.data(), *end = buffer.data() + got; (cursor = findNewline(cursor, end));) {
            ++lineFeeds;
            ++cursor;
        }
        last = buffer.data()[got - 1];
    }
    // Bytes after the file's last line feed are a line of their own.
    chunk.rows = lineFeeds + (endsFile && last != '\n' ? 1 : 0);
    chunk.shortRead = !read.readAll();
}

class ChunkParser {
public:
    ChunkParser(Chunk& chunk, ParsedPointFile& into, int timeColumn)
        : chunk(chunk), rows(into.rows), times(into.times), lines(timeColumn) {
        chunk.unresolvedRows.fill(kUnset);
    }

    void addLine(const char* begin, const char* end) {
        if (chunk.parsedRows == chunk.rows) {
            ++chunk.parsedRows;  // more lines than counted: the file changed in between
            return;
        }
        const unsigned setSlots = lines.read(begin, end, scratch);
        for (std::size_t slot = 1; slot < kSlots; ++slot) {
            if ((setSlots & (1u << slot)) && chunk.unresolvedRows[slot] == kUnset) {
                chunk.unresolvedRows[slot] = chunk.parsedRows;
            }
        }
        const std::size_t index = chunk.firstRow + chunk.parsedRows;
        PointRow& row = rows[index];
        row[0] = static_cast<double>(index + 1);
        for (std::size_t axis = 1; axis <= kCoordinatesPerRow; ++axis) {
            row[axis] = scratch[axis];
            if (chunk.unresolvedRows[axis] != kUnset) chunk.maxima[axis].note(scratch[axis]);
        }
        if (lines.readsTimes()) times[index] = scratch[kTimeSlot];
        ++chunk.parsedRows;
    }

    void finish() {
        for (std::size_t& unresolved : chunk.unresolvedRows) unresolved = std::min(unresolved, chunk.parsedRows);
        chunk.lastValues = scratch;
    }

private:
    static constexpr std::size_t kUnset = static_cast<std::size_t>(-1);
    Chunk& chunk;
    std::vector<PointRow>& rows;
    std::vector<double>& times;
    LineReader lines;
    LineValues scratch{};
};

void parseChunk(int fd, Chunk& chunk, ReadBuffer& buffer, ParsedPointFile& into, int timeColumn,
                ParseProgress* progress) {
    RangeReader read(fd, chunk.begin, chunk.end, progress);
    ChunkParser parser(chunk, into, timeColumn);
    forEachLine(read, buffer, [&parser](const char* begin, const char* end) { parser.addLine(begin, end); });
    parser.finish();
    chunk.shortRead = chunk.shortRead || !read.readAll();
}

// Gives each chunk's first rows the values carried in from the chunks before, and
// gathers the maxima in file order.
void resolveCarriedValues(std::vector<Chunk>& chunks, ParsedPointFile& into, bool readsTimes) {
    LineValues carried{};
    std::array<AxisMaximum, kCoordinatesPerRow + 1> maxima{};
    bool timesReached = false;
    for (const Chunk& chunk : chunks) {
        for (std::size_t slot = 1; slot < kSlots; ++slot) {
            const std::size_t unresolved = chunk.unresolvedRows[slot];
            if (slot == kTimeSlot) {
                if (!readsTimes) continue;
                for (std::size_t row = 0; row < unresolved; ++row) into.times[chunk.firstRow + row] = carried[slot];
            } else {
                for (std::size_t row = 0; row < unresolved; ++row)
                    into.rows[chunk.firstRow + row][slot] = carried[slot];
                if (unresolved != 0) maxima[slot].note(carried[slot]);
                maxima[slot].follow(chunk.maxima[slot]);
            }
            if (unresolved < chunk.rows) carried[slot] = chunk.lastValues[slot];
        }
        timesReached = timesReached || chunk.unresolvedRows[kTimeSlot] < chunk.rows;
    }
    if (!timesReached) std::vector<double>().swap(into.times);
    // The loader notes the first row's value whatever it is, a NaN included, and no value
    // is larger than a NaN.
    double* const results[] = {nullptr, &into.maxX, &into.maxY, &into.maxZ};
    for (std::size_t axis = 1; axis <= kCoordinatesPerRow; ++axis) {
        if (into.rows.empty()) {
            *results[axis] = 0.0;
        } else {
            const double first = into.rows.front()[axis];
            *results[axis] = std::isnan(first) ? first : maxima[axis].value;
        }
    }
}

// Has the kernel map (and clear) the fresh pages of a table's storage on all threads at
// once, before it is filled: for a large file that is a good part of the load's time.
// Where the kernel cannot, the pages are mapped as the rows are first written.
void populate(void* data, std::size_t bytes, unsigned threads) {
    const auto pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t begin = (first + pageSize - 1) & ~(pageSize - 1);
    const std::uintptr_t end = (first + bytes) & ~(pageSize - 1);
    if (end <= begin || bytes < kPopulateAtLeastBytes) return;
    const std::uintptr_t pages = (end - begin) / pageSize;
    forEachChunk(threads, threads, 1, [&](std::size_t index, ReadBuffer&) {
        const std::uintptr_t from = begin + pages * index / threads * pageSize;
        const std::uintptr_t to = begin + pages * (index + 1) / threads * pageSize;
        // Piece by piece: the kernel holds the process's memory map while it populates,
        // and the drawing thread's own mappings must not wait for the whole table.
        for (std::uintptr_t piece = from; piece < to; piece += kPopulatePieceBytes) {
            ::madvise(reinterpret_cast<void*>(piece), std::min<std::uintptr_t>(kPopulatePieceBytes, to - piece),
                      kPopulateWrite);
        }
    });
}

bool sameFileVersion(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// The file as it is still named at path, unchanged since `before`.
bool stillTheSameFile(int fd, const char* path, const struct stat& before) {
    struct stat now {};
    struct stat named {};
    return ::fstat(fd, &now) == 0 && sameFileVersion(before, now) && ::stat(path, &named) == 0 &&
           named.st_dev == before.st_dev && named.st_ino == before.st_ino;
}

ParseOutcome parseSplit(int fd, const char* path, const struct stat& status, std::vector<Chunk>& chunks,
                        unsigned threads, const ParseSettings& settings, ParsedPointFile& into) {
    ParseProgress* const progress = settings.progress;
    const std::size_t last = chunks.size() - 1;
    const std::size_t bufferBytes = std::min(kReadChunkSize, std::max(kSmallestChunkBuffer, settings.chunkBytes));
    forEachChunk(chunks.size(), threads, bufferBytes, [&](std::size_t index, ReadBuffer& buffer) {
        countChunkLines(fd, chunks[index], buffer, progress, index == last);
    });
    if (cancelled(progress)) return ParseOutcome::cancelled;
    std::size_t rows = 0;
    for (Chunk& chunk : chunks) {
        if (chunk.shortRead) return ParseOutcome::changedWhileRead;
        chunk.firstRow = rows;
        rows += chunk.rows;
    }

    if (settings.betweenPasses) settings.betweenPasses();
    const bool readsTimes = settings.timeColumn > 0;
    prepareRows(into.rows, rows);
    into.times.clear();
    if (readsTimes) into.times.reserve(rows);
    populate(into.rows.data(), into.rows.capacity() * sizeof(PointRow), threads);
    if (readsTimes) populate(into.times.data(), into.times.capacity() * sizeof(double), threads);
    into.rows.resize(rows);
    into.times.resize(readsTimes ? rows : 0);
    forEachChunk(chunks.size(), threads, bufferBytes, [&](std::size_t index, ReadBuffer& buffer) {
        parseChunk(fd, chunks[index], buffer, into, settings.timeColumn, progress);
    });
    if (cancelled(progress)) return ParseOutcome::cancelled;
    for (const Chunk& chunk : chunks) {
        if (chunk.shortRead || chunk.parsedRows != chunk.rows) return ParseOutcome::changedWhileRead;
    }
    if (!stillTheSameFile(fd, path, status)) return ParseOutcome::changedWhileRead;
    resolveCarriedValues(chunks, into, readsTimes);
    return ParseOutcome::parsed;
}

}  // namespace

double ParseProgress::fraction() const {
    const std::uint64_t total = bytesTotal.load(std::memory_order_relaxed);
    if (total == 0) return 0.0;
    return std::min(1.0, static_cast<double>(bytesDone.load(std::memory_order_relaxed)) / static_cast<double>(total));
}

ParseOutcome parsePointFile(const char* path, const ParseSettings& settings, ParsedPointFile& into) {
    // Through stdio, as the loader has always opened it; the split reads by descriptor.
    const File file(std::fopen(path, "r"));
    if (!file) return ParseOutcome::cannotOpen;
    const int fd = ::fileno(file.get());
    const unsigned threads =
        settings.threads != 0 ? settings.threads : std::max(1u, std::thread::hardware_concurrency());
    struct stat status {};
    if (threads > 1 && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        const auto size = static_cast<std::uint64_t>(status.st_size);
        std::vector<Chunk> chunks = splitAtLines(fd, size, std::max<std::size_t>(settings.chunkBytes, 1));
        // One chunk (a small file) gains nothing from threads.
        if (chunks.size() > 1) {
            if (settings.progress) settings.progress->bytesTotal.store(size * kPasses);
            return parseSplit(fd, path, status, chunks, std::min<std::size_t>(threads, chunks.size()), settings,
                              into);
        }
    }
    return parseSequentially(file.get(), settings, into);
}
