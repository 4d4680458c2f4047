#include "pointFileParse.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <thread>

#include "decimalField.h"
#include "fileDescriptor.h"
#include "isoDateTime.h"
#include "lineScan.h"

namespace {

// Bytes the sequential reader reads from the file at a time; a longer line grows the buffer.
constexpr std::size_t kReadChunkSize = std::size_t{1} << 20;
// The largest read buffer of a split read's thread: enough for the system call's cost to
// vanish, small beside the table.
constexpr std::size_t kLargestChunkBuffer = std::size_t{256} << 10;
// The smallest read buffer of a split read's thread: a chunk's size, rounded up to this.
constexpr std::size_t kSmallestChunkBuffer = 4096;
// The first read buffer of a walk over lines on one thread; a longer line grows it.
constexpr std::size_t kLineWalkBuffer = kSmallestChunkBuffer * 16;
// Bytes looked at at a time while searching for the line end that ends a chunk.
constexpr std::size_t kBoundarySearchBytes = std::size_t{64} << 10;
// Storage kept from an earlier, longer table may hold at most a quarter more rows than
// the load needs (40 bytes a row at most); beyond that it is given back.
constexpr std::size_t kSpareRowsDivisor = 4;
// Fields a line contributes: x, y and z. Further fields have no place in a row.
constexpr std::size_t kCoordinatesPerRow = 3;
// Where a line's values go while it is parsed: [unused, x, y, z, time].
constexpr std::size_t kTimeSlot = 4;
constexpr std::size_t kSlots = 5;
// The slot numbers of value columns, from the first, which go beside the line's values.
constexpr unsigned kFirstValueSlot = 8;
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
// Each file byte is looked at twice: once counting lines, once parsing them.
constexpr std::uint64_t kPasses = 2;
// Bytes of a refused line quoted in its reason.
constexpr std::size_t kQuotedLineBytes = 40;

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

// Where lines end and how long they may be.
struct LineRules {
    bool anyLineEnd = false;
    std::size_t longestLine = 0;  // 0: no limit
};

LineRules lineRulesOf(const PointFileDialect& dialect) { return {dialect.anyLineEnd, dialect.longestLine}; }

// The line ends of one buffer in order. With anyLineEnd a carriage return ends a line
// too; the next line feed is remembered, so that a file of carriage returns alone is not
// searched to its end for a line feed at every line.
class LineEndFinder {
public:
    LineEndFinder(const char* end, bool anyLineEnd) : end(end), anyLineEnd(anyLineEnd) {}

    // The first line end at or after cursor; nullptr when there is none before end.
    const char* next(const char* cursor) {
        if (!anyLineEnd) return findNewline(cursor, end);
        if (lineFeed < cursor) {
            lineFeed = findNewline(cursor, end);
            if (!lineFeed) lineFeed = end;
        }
        if (const void* carriageReturn = std::memchr(cursor, '\r', static_cast<std::size_t>(lineFeed - cursor)))
            return static_cast<const char*>(carriageReturn);
        return lineFeed == end ? nullptr : lineFeed;
    }

private:
    const char* end;
    bool anyLineEnd;
    const char* lineFeed = nullptr;
};

enum class LinesEnd { all, stopped, tooLong };

// Hands every line that read() yields to onLine as [begin, end) without its line end,
// and the last line too when the bytes do not end with one; onLine returns false to stop.
// By the file command's rules a line feed ends a line, and a carriage return before it
// (or before the end) goes with it, so that CRLF files read like LF files. With
// anyLineEnd a carriage return alone ends a line as well, and CR LF ends one line.
// read(into, most) fills up to `most` bytes and gives how many; 0 ends the bytes. When
// consumed is given, it holds the count of bytes up to the end of the line handed on
// (its line end included) during each onLine.
//
// Before each line is looked for, onPlainLine(cursor, bytesEnd) may take the line at
// cursor whole, without its end being searched for first: it gives where the next line
// starts, or nullptr to have the line found and handed to onLine as any other. It must
// take only a line that ends in a line feed before bytesEnd, is within the line cap and
// that onLine would take to the same effect.
template <typename Read, typename OnLine, typename OnPlainLine>
LinesEnd forEachLineTaking(Read&& read, ReadBuffer& buffer, const LineRules& rules, OnLine&& onLine,
                           OnPlainLine&& onPlainLine, std::uint64_t* consumed = nullptr) {
    const auto tooLong = [&rules](const char* begin, const char* end) {
        return rules.longestLine != 0 && static_cast<std::size_t>(end - begin) > rules.longestLine;
    };
    std::uint64_t discarded = 0;  // bytes before the buffer's first
    std::size_t held = 0;         // bytes of a line not finished by the pieces read so far
    for (;;) {
        if (held == buffer.size()) {
            if (rules.longestLine != 0 && held > rules.longestLine) return LinesEnd::tooLong;
            buffer.grow(held);
        }
        const std::size_t got = read(buffer.data() + held, buffer.size() - held);
        if (got == 0) break;
        const char* cursor = buffer.data();
        const char* const end = buffer.data() + held + got;
        LineEndFinder ends(end, rules.anyLineEnd);
        for (;;) {
            if (const char* next = onPlainLine(cursor, end)) {
                cursor = next;
                continue;
            }
            const char* found = ends.next(cursor);
            if (!found) break;
            const char* lineEnd = found;
            const char* next = found + 1;
            if (*found == '\r') {
                if (next == end) break;  // its line feed may come with the next read
                if (*next == '\n') ++next;
            } else if (!rules.anyLineEnd && lineEnd != cursor && lineEnd[-1] == '\r') {
                --lineEnd;
            }
            if (tooLong(cursor, lineEnd)) return LinesEnd::tooLong;
            if (consumed) *consumed = discarded + static_cast<std::uint64_t>(next - buffer.data());
            if (!onLine(cursor, lineEnd)) return LinesEnd::stopped;
            cursor = next;
        }
        discarded += static_cast<std::uint64_t>(cursor - buffer.data());
        held = static_cast<std::size_t>(end - cursor);
        std::memmove(buffer.data(), cursor, held);
    }
    if (held == 0) return LinesEnd::all;
    const char* lineEnd = buffer.data() + held;
    // A carriage return that ends the bytes ends their last line, as it would before a line feed.
    if (lineEnd[-1] == '\r') --lineEnd;
    if (tooLong(buffer.data(), lineEnd)) return LinesEnd::tooLong;
    if (consumed) *consumed = discarded + held;
    return onLine(buffer.data(), lineEnd) ? LinesEnd::all : LinesEnd::stopped;
}

const char* noPlainLines(const char*, const char*) { return nullptr; }

template <typename Read, typename OnLine>
LinesEnd forEachLine(Read&& read, ReadBuffer& buffer, const LineRules& rules, OnLine&& onLine,
                     std::uint64_t* consumed = nullptr) {
    return forEachLineTaking(read, buffer, rules, onLine, noPlainLines, consumed);
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool isBlankLine(const char* begin, const char* end) {
    while (begin != end && isBlank(*begin)) ++begin;
    return begin == end;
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

// Hands each non-empty field of [begin, end) to onField(begin, end), in order, until it
// returns false: fields lie between separators, and empty ones are dropped.
template <typename IsSeparator, typename OnField>
void forEachField(const char* begin, const char* end, IsSeparator isSeparator, OnField&& onField) {
    for (const char* cursor = begin;;) {
        while (cursor != end && isSeparator(*cursor)) ++cursor;
        if (cursor == end) return;
        const char* fieldEnd = cursor;
        while (fieldEnd != end && !isSeparator(*fieldEnd)) ++fieldEnd;
        if (!onField(cursor, fieldEnd)) return;
        cursor = fieldEnd;
    }
}

const char* describe(WholeNumber refused) {
    switch (refused) {
        case WholeNumber::notFinite:
            return "holds a value that is not finite";
        case WholeNumber::outOfRange:
            return "holds a number out of range";
        case WholeNumber::tooLong:
            return "holds a field that is too long";
        case WholeNumber::notANumber:
        case WholeNumber::number:
            break;
    }
    return "holds a field that is not a number";
}

// Why a line's field was refused: the whole number's fault, or a field by position that
// is empty; and which field (from 1).
struct FieldRefusal {
    WholeNumber number = WholeNumber::number;
    bool empty = false;
    bool notIsoTime = false;
    std::size_t field = 0;
    bool any() const { return number != WholeNumber::number || empty || notIsoTime; }
};

// A refused field as a refusal says it; by position naming its column.
std::string describe(const FieldRefusal& refused, const PointFileDialect& dialect) {
    if (!dialect.fieldsByPosition) {
        return refused.notIsoTime ? "holds a time that is not an ISO 8601 date-time" : describe(refused.number);
    }
    std::string column = "column " + std::to_string(refused.field);
    if (dialect.columnNames && refused.field >= 1 && refused.field <= dialect.columnNames->size())
        column += " (\"" + (*dialect.columnNames)[refused.field - 1] + "\")";
    if (refused.empty) return "holds nothing in " + column;
    if (refused.notIsoTime) return "holds a time that is not an ISO 8601 date-time in " + column;
    return std::string(describe(refused.number)) + " in " + column;
}

// Reads one line's fields into the slots they reach: field f (from 1) goes to the slot
// the settings give it (x, y and z in fields 1 to 3 by default, and the time column).
// Returns a bit for each slot the line set; with whole numbers, a field that is not one
// sets `refused` and ends the line.
class LineFields {
public:
    LineFields(const PointFileDialect& dialect, const ParseSettings& settings)
        : dialect(dialect),
          timeColumn(static_cast<std::size_t>(std::max(settings.timeColumn, 0))),
          plainSeparator(dialect.wholeNumbers ? dialect.separator : ',') {
        std::size_t last = timeColumn;
        for (std::size_t field : settings.axisFields) last = std::max(last, field);
        byPosition = dialect.fieldsByPosition && dialect.wholeNumbers && dialect.separator != kBlankRunsSeparator;
        const std::size_t valueColumns = byPosition ? std::min(settings.valueFields.size(), kMostValueColumns) : 0;
        for (std::size_t value = 0; value < valueColumns; ++value)
            last = std::max(last, settings.valueFields[value].second);
        lastField = last;
        slotOfField.assign(lastField + 1, 0);
        for (std::size_t value = 0; value < valueColumns; ++value)
            slotOfField[settings.valueFields[value].second] = static_cast<unsigned char>(kFirstValueSlot + value);
        valueColumnCount = valueColumns;
        for (std::size_t axis = 0; axis < kCoordinatesPerRow; ++axis) {
            slotOfField[settings.axisFields[axis]] = static_cast<unsigned char>(axis + 1);
            neededSlots |= 1u << (axis + 1);
        }
        // Three fields of a line are its x, y and z, whichever fields they are, only when
        // they are its first three; by position a line must reach every axis.
        plainLines = slotOfField.size() > kCoordinatesPerRow && slotOfField[1] != 0 && slotOfField[2] != 0 &&
                     slotOfField[3] != 0 && (!dialect.fieldsByPosition || lastField == kCoordinatesPerRow);
    }

    // columnValues: room for a value of each value column, which by position a line
    // fills (NaN for an empty field); a bit of textColumns is set for each whose field is
    // neither empty nor a number.
    unsigned read(const char* begin, const char* end, LineValues& values, FieldRefusal& refused,
                  float* columnValues = nullptr, std::uint64_t* textColumns = nullptr) const {
        refused = FieldRefusal{};
        if (!dialect.wholeNumbers) return readAtof(begin, end, values);
        const char separator = dialect.separator;
        const auto isSeparator = [separator](char c) { return c == separator; };
        if (byPosition) return readByPosition(begin, end, isSeparator, values, refused, columnValues, textColumns);
        if (dialect.separator == kBlankRunsSeparator) return readWhole(begin, end, isBlank, values, refused);
        return readWhole(begin, end, isSeparator, values, refused);
    }

    // The line at cursor when it is three short plain decimals between separators ended
    // by a line feed before end (readShortDecimal), as most lines are: its values into the
    // slots as read() sets them, which slots it set, and where its line feed is. nullptr
    // for any other line, and read() reads it. Where its fields start is found from the
    // bytes alone, so that reading one line's numbers need not wait for the last line's.
    const char* readPlain(const char* cursor, const char* end, LineValues& values, unsigned& setSlots) const {
        if (!plainLines || end - cursor < kMarkedBytes + kShortDecimalReadable) return nullptr;
        std::uint64_t separators = 0;
        std::uint64_t lineFeeds = 0;
        markLineBytes(cursor, plainSeparator, separators, lineFeeds);
        if (lineFeeds == 0) return nullptr;
        const int lineEnd = __builtin_ctzll(lineFeeds);
        separators &= (std::uint64_t{1} << lineEnd) - 1;
        if (separators == 0) return nullptr;
        const int first = __builtin_ctzll(separators);
        separators &= separators - 1;
        if (separators == 0) return nullptr;
        const int second = __builtin_ctzll(separators);
        // Each number must end where its field does: the line is then its three fields.
        std::array<double, kCoordinatesPerRow> xyz;
        const bool plain = readShortDecimal(cursor, xyz[0]) == cursor + first &&
                           readShortDecimal(cursor + first + 1, xyz[1]) == cursor + second &&
                           readShortDecimal(cursor + second + 1, xyz[2]) == cursor + lineEnd;
        if (!plain || (dialect.longestLine != 0 && static_cast<std::size_t>(lineEnd) > dialect.longestLine))
            return nullptr;
        setSlots = 0;
        for (std::size_t field = 1; field <= kCoordinatesPerRow; ++field)
            place(field, xyz[field - 1], values, setSlots);
        return cursor + lineEnd;
    }

    bool readsTimes() const { return timeColumn != 0; }
    std::size_t valueColumns() const { return valueColumnCount; }

private:
    bool wanted(std::size_t field) const {
        return field <= lastField && (slotOfField[field] != 0 || field == timeColumn);
    }

    // Stores a field's value in its slots; false after the last field read.
    bool place(std::size_t field, double value, LineValues& values, unsigned& setSlots) const {
        if (field <= lastField) {
            if (const unsigned slot = slotOfField[field]) {
                values[slot] = value;
                setSlots |= 1u << slot;
            }
        }
        if (field == timeColumn) {
            values[kTimeSlot] = value;
            setSlots |= 1u << kTimeSlot;
        }
        return field < lastField;
    }

    // Fields by position: every separator ends one, and only the fields read are looked
    // into. A line must reach x, y and z; the time it does not reach is the line before's.
    template <typename IsSeparator>
    unsigned readByPosition(const char* begin, const char* end, IsSeparator isSeparator, LineValues& values,
                            FieldRefusal& refused, float* columnValues, std::uint64_t* textColumns) const {
        unsigned setSlots = 0;
        std::size_t field = 1;
        if (columnValues) {
            for (std::size_t value = 0; value < valueColumns(); ++value)
                columnValues[value] = std::numeric_limits<float>::quiet_NaN();
        }
        for (const char* cursor = begin;; ++field) {
            const char* fieldEnd = nullptr;
            double value = 0.0;
            const unsigned slot = field <= lastField ? slotOfField[field] : 0;
            if (slot >= kFirstValueSlot) {
                fieldEnd = cursor;
                while (fieldEnd != end && !isSeparator(*fieldEnd)) ++fieldEnd;
                if (columnValues && !isBlankLine(cursor, fieldEnd)) {
                    if (readWholeNumber(cursor, fieldEnd, dialect.decimalComma, value) == WholeNumber::number) {
                        columnValues[slot - kFirstValueSlot] = static_cast<float>(value);
                    } else if (textColumns) {
                        *textColumns |= std::uint64_t{1} << (slot - kFirstValueSlot);
                    }
                }
                if (field == lastField) break;
            } else if (field == timeColumn && dialect.isoTimes) {
                fieldEnd = cursor;
                while (fieldEnd != end && !isSeparator(*fieldEnd)) ++fieldEnd;
                if (!readTime(cursor, fieldEnd, value, refused)) {
                    refused.field = field;
                    break;
                }
                if (!place(field, value, values, setSlots)) break;
            } else if (wanted(field)) {
                fieldEnd = plainWholeField(cursor, end, isSeparator, value);
                if (!fieldEnd) {
                    fieldEnd = cursor;
                    while (fieldEnd != end && !isSeparator(*fieldEnd)) ++fieldEnd;
                    const bool empty = isBlankLine(cursor, fieldEnd);
                    const WholeNumber number =
                        empty ? WholeNumber::notANumber : readNumber(field, cursor, fieldEnd, value);
                    // A coordinate that is no number makes the row a gap; a time must be one.
                    const bool coordinate = slot != 0 && field != timeColumn;
                    if (coordinate && (number == WholeNumber::notANumber || number == WholeNumber::notFinite)) {
                        value = gapCoordinate();
                    } else if (number != WholeNumber::number) {
                        refused.field = field;
                        refused.empty = empty;
                        refused.number = empty ? WholeNumber::number : number;
                        break;
                    }
                }
                if (!place(field, value, values, setSlots)) break;
            } else {
                fieldEnd = static_cast<const char*>(
                    std::memchr(cursor, dialect.separator, static_cast<std::size_t>(end - cursor)));
                if (!fieldEnd) fieldEnd = end;
            }
            if (fieldEnd == end) break;
            cursor = fieldEnd + 1;
        }
        // A line that does not reach every axis, or holds no number for one, is a gap.
        bool gap = (setSlots & neededSlots) != neededSlots;
        for (std::size_t axis = 1; axis <= kCoordinatesPerRow && !gap; ++axis) gap = isGapCoordinate(values[axis]);
        if (gap) {
            for (std::size_t axis = 1; axis <= kCoordinatesPerRow; ++axis) values[axis] = gapCoordinate();
            setSlots |= neededSlots;
        }
        return setSlots;
    }

    // A field's whole number; a time may be larger than a coordinate (nanoseconds since
    // the epoch are some 1.7e18).
    WholeNumber readNumber(std::size_t field, const char* begin, const char* end, double& value) const {
        const WholeNumber number = readWholeNumber(begin, end, dialect.decimalComma, value);
        if (number == WholeNumber::outOfRange && field == timeColumn && std::fabs(value) <= kLargestTimeNumber)
            return WholeNumber::number;
        return number;
    }

    // An ISO 8601 date-time in seconds since the epoch; false (noted in refused) for
    // anything else.
    static bool readTime(const char* begin, const char* end, double& value, FieldRefusal& refused) {
        const std::optional<double> seconds =
            readIsoDateTime(std::string_view(begin, static_cast<std::size_t>(end - begin)));
        if (!seconds) {
            refused.empty = isBlankLine(begin, end);
            refused.notIsoTime = !refused.empty;
            return false;
        }
        value = *seconds;
        return true;
    }

    // Each field's number is read from its start to the line's end (no number holds a
    // comma), and the search for the comma that ends the field goes on from where the
    // number ends: mostly at that comma.
    unsigned readAtof(const char* begin, const char* end, LineValues& values) const {
        unsigned setSlots = 0;
        std::size_t field = 1;
        for (const char* cursor = begin;;) {
            while (cursor != end && *cursor == ',') ++cursor;
            if (cursor == end) break;
            double value = 0.0;
            if (wanted(field)) cursor = toDouble.readField(cursor, end, value);
            while (cursor != end && *cursor != ',') ++cursor;
            if (!place(field++, value, values, setSlots)) break;
        }
        return setSlots;
    }

    template <typename IsSeparator>
    unsigned readWhole(const char* begin, const char* end, IsSeparator isSeparator, LineValues& values,
                       FieldRefusal& refused) const {
        unsigned setSlots = 0;
        std::size_t field = 1;
        for (const char* cursor = begin;;) {
            while (cursor != end && isSeparator(*cursor)) ++cursor;
            if (cursor == end) break;
            const bool read = wanted(field);
            double value = 0.0;
            const bool isoTime = field == timeColumn && dialect.isoTimes;
            const char* fieldEnd = read && !isoTime ? plainWholeField(cursor, end, isSeparator, value) : nullptr;
            if (!fieldEnd) {
                fieldEnd = cursor;
                while (fieldEnd != end && !isSeparator(*fieldEnd)) ++fieldEnd;
                // A field of blanks alone is empty, and dropped like one.
                if (isBlankLine(cursor, fieldEnd)) {
                    cursor = fieldEnd;
                    continue;
                }
                if (isoTime) {
                    readTime(cursor, fieldEnd, value, refused);
                } else if (read) {
                    refused.number = readNumber(field, cursor, fieldEnd, value);
                }
                if (refused.any()) {
                    refused.field = field;
                    break;
                }
            }
            if (!place(field++, value, values, setSlots)) break;
            cursor = fieldEnd;
        }
        return setSlots;
    }

    // The field at cursor when it is a plain number in range, blanks around it, as files
    // mostly hold: its end, read in one pass. nullptr leaves the field to readWholeNumber,
    // which reads every field, these included, to the same value.
    template <typename IsSeparator>
    const char* plainWholeField(const char* cursor, const char* end, IsSeparator isSeparator, double& value) const {
        const char* const fieldBegin = cursor;
        while (cursor != end && isBlank(*cursor) && !isSeparator(*cursor)) ++cursor;
        const char* fieldEnd = readPlainDecimal(cursor, end, value);
        if (!fieldEnd || !(std::fabs(value) <= kLargestWholeNumber)) return nullptr;
        while (fieldEnd != end && isBlank(*fieldEnd) && !isSeparator(*fieldEnd)) ++fieldEnd;
        const bool endsField = fieldEnd == end || isSeparator(*fieldEnd);
        if (!endsField || static_cast<std::size_t>(fieldEnd - fieldBegin) > kLongestWholeNumberField) return nullptr;
        return fieldEnd;
    }

    const PointFileDialect& dialect;
    const AtofFieldConverter toDouble;
    std::size_t timeColumn;
    std::size_t lastField = 0;
    // The coordinate slot (1 to 3) each field up to the last read fills; 0: none.
    std::vector<unsigned char> slotOfField;
    std::size_t valueColumnCount = 0;
    unsigned neededSlots = 0;
    bool plainLines = true;
    bool byPosition = false;
    // What stands between the fields of a plain line: a single blank is a run of blanks.
    char plainSeparator;
};

// ---- The sequential reader: the reference of the file command's rules. ----

std::size_t fileReader(std::FILE* file, char* into, std::size_t most) { return std::fread(into, 1, most, file); }

// The lines by the file command's rules of the bytes read() yields: every line feed ends
// one, and bytes after the last one are one more when they end the file.
template <typename Read>
std::size_t countFileCommandLines(Read&& read, ReadBuffer& buffer, bool endsFile) {
    std::size_t lineFeeds = 0;
    char last = '\n';
    for (std::size_t got; (got = read(buffer.data(), buffer.size())) != 0;) {
        lineFeeds += countLineFeeds(buffer.data(), buffer.data() + got);
        last = buffer.data()[got - 1];
    }
    return lineFeeds + (endsFile && last != '\n' ? 1 : 0);
}

// Lines of a regular file, so that the table is allocated once at its final size; 0
// (no hint) for anything that cannot be read twice.
std::size_t countLines(std::FILE* file, ReadBuffer& buffer, ParseProgress* progress) {
    struct stat status {};
    if (::fstat(::fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) return 0;
    if (progress) progress->bytesTotal.store(static_cast<std::uint64_t>(status.st_size) * kPasses);
    const auto read = [&](char* into, std::size_t most) {
        const std::size_t got = fileReader(file, into, most);
        addProgress(progress, got);
        return got;
    };
    const std::size_t lines = countFileCommandLines(read, buffer, true);
    std::rewind(file);
    return lines;
}

// Builds the rows of one load, line by line.
class SequentialBuilder {
public:
    SequentialBuilder(ParsedPointFile& into, std::size_t expectedRows, const ParseSettings& settings)
        : rows(into.rows), times(into.times), lines(settings.dialect, settings) {
        prepareRows(rows, expectedRows);
        times.clear();
        if (lines.readsTimes()) times.reserve(expectedRows);
    }

    bool addLine(const char* begin, const char* end) {
        FieldRefusal unused;
        addRow(lines.read(begin, end, scratch, unused));
        return true;
    }

    // The line at cursor when LineFields::readPlain reads it: where the next line starts;
    // nullptr leaves it to addLine.
    const char* addPlainLine(const char* cursor, const char* end) {
        unsigned setSlots;
        const char* const lineFeed = lines.readPlain(cursor, end, scratch, setSlots);
        if (!lineFeed) return nullptr;
        addRow(setSlots);
        return lineFeed + 1;
    }

    void finish(ParsedPointFile& into) {
        if (!timesReached) std::vector<double>().swap(times);
        into.maxX = maxima[1];
        into.maxY = maxima[2];
        into.maxZ = maxima[3];
    }

private:
    void addRow(unsigned setSlots) {
        timesReached |= (setSlots & (1u << kTimeSlot)) != 0;
        scratch[0] = static_cast<double>(rows.size() + 1);
        // Value by value: copying the row whole right after writing its number stalls
        // on the store just made, and this runs once per line.
        PointRow& row = rows.emplace_back();
        for (std::size_t column = 0; column < row.size(); ++column) row[column] = scratch[column];
        if (lines.readsTimes()) times.push_back(scratch[kTimeSlot]);
        noteMaxima(row);
    }

    void noteMaxima(const PointRow& row) {
        for (std::size_t axis = 1; axis <= kCoordinatesPerRow; ++axis) {
            if (rows.size() == 1 || row[axis] > maxima[axis]) maxima[axis] = row[axis];
        }
    }

    std::vector<PointRow>& rows;
    std::vector<double>& times;
    LineFields lines;
    // Reused for every line: values that a short line does not reach keep the values of
    // the line before.
    LineValues scratch{};
    PointRow maxima{};
    bool timesReached = false;
};

ParseOutcome parseSequentially(std::FILE* file, const ParseSettings& settings, ParsedPointFile& into) {
    ReadBuffer buffer;
    SequentialBuilder builder(into, countLines(file, buffer, settings.progress), settings);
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
    forEachLineTaking(
        read, buffer, LineRules{},
        [&builder](const char* begin, const char* end) { return builder.addLine(begin, end); },
        [&builder](const char* cursor, const char* end) { return builder.addPlainLine(cursor, end); });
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

// Bytes [begin, end) of the file: whole lines, the last ending in a line end unless the
// chunk ends the file.
struct Chunk {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    // From the first pass:
    std::size_t rows = 0;
    std::uint64_t lines = 0;
    std::size_t firstRow = 0;
    std::uint64_t firstLine = 0;  // the number of the chunk's first line in the file
    // From the second pass:
    std::size_t parsedRows = 0;
    std::uint64_t parsedLines = 0;
    std::size_t blankLines = 0;
    // Rows (from the chunk's first) before the first line that sets each slot; rows
    // when no line of the chunk does. Those rows take the value from the chunks before.
    std::array<std::size_t, kSlots> unresolvedRows{};
    LineValues lastValues{};                                   // the scratch row after the chunk's last line
    std::array<AxisMaximum, kCoordinatesPerRow + 1> maxima{};  // of the rows resolved within
    // The chunk's first time, its line, and the order of its times from there.
    std::uint64_t firstTimeLine = 0;
    double firstTime = 0.0;
    TimeOrderCheck timeOrder;
    std::optional<LineRefusal> refusal;
    bool shortRead = false;
    // A line reaches the time column (counted by the dialects whose count looks at lines).
    bool reachesTime = false;
    // A bit for each value column a field of which is neither empty nor a number.
    std::uint64_t textColumns = 0;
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

// The position just after the first line end at or after `from`, or size. With
// anyLineEnd a carriage return ends a line too, with the line feed after it if any.
std::uint64_t lineBoundaryAfter(int fd, std::uint64_t from, std::uint64_t size, bool anyLineEnd) {
    char piece[kBoundarySearchBytes];
    while (from < size) {
        const ssize_t got = ::pread(fd, piece, sizeof piece, static_cast<off_t>(from));
        if (got <= 0) return size;  // a file that shrank: the parse notices
        LineEndFinder ends(piece + got, anyLineEnd);
        if (const char* found = ends.next(piece)) {
            const std::uint64_t after = from + static_cast<std::uint64_t>(found - piece) + 1;
            if (*found != '\r' || after >= size) return after;
            char next = 0;
            if (found + 1 != piece + got) {
                next = found[1];
            } else if (::pread(fd, &next, 1, static_cast<off_t>(after)) != 1) {
                return size;
            }
            return next == '\n' ? after + 1 : after;
        }
        from += static_cast<std::uint64_t>(got);
    }
    return size;
}

std::vector<Chunk> splitAtLines(int fd, std::uint64_t begin, std::uint64_t size, std::size_t chunkBytes,
                                bool anyLineEnd) {
    std::vector<Chunk> chunks;
    while (begin < size) {
        // The line end that ends a chunk may lie at its nominal end's last byte.
        const std::uint64_t nominalEnd = begin + chunkBytes;
        const std::uint64_t end = nominalEnd >= size ? size : lineBoundaryAfter(fd, nominalEnd - 1, size, anyLineEnd);
        Chunk chunk;
        chunk.begin = begin;
        chunk.end = end;
        chunks.push_back(chunk);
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

// The fields of a line as the dialect's reader counts them (empty ones dropped, and with
// whole numbers fields of blanks too), up to `most`.
std::size_t countFields(const char* begin, const char* end, const PointFileDialect& dialect, std::size_t most) {
    std::size_t fields = 0;
    const auto count = [&](const char* first, const char* last) {
        if (!(dialect.wholeNumbers && isBlankLine(first, last))) ++fields;
        return fields < most;
    };
    if (dialect.separator == kBlankRunsSeparator) {
        forEachField(begin, end, isBlank, count);
    } else {
        const char separator = dialect.separator;
        forEachField(
            begin, end, [separator](char c) { return c == separator; }, count);
    }
    return fields;
}

void countChunkLines(int fd, Chunk& chunk, ReadBuffer& buffer, const ParseSettings& settings, bool endsFile) {
    RangeReader read(fd, chunk.begin, chunk.end, settings.progress);
    const PointFileDialect& dialect = settings.dialect;
    if (!dialect.anyLineEnd && !dialect.skipBlankLines) {
        chunk.rows = countFileCommandLines(read, buffer, endsFile);
        chunk.lines = chunk.rows;
        chunk.reachesTime = true;
    } else {
        // A line too long stops the count; the parse refuses it. Lines are looked at for
        // the time column until one reaches it: a table without times then takes no
        // memory for them.
        const auto timeColumn = static_cast<std::size_t>(std::max(settings.timeColumn, 0));
        // By position the parse finds whether any line reaches the time.
        chunk.reachesTime = timeColumn == 0 || dialect.fieldsByPosition;
        const auto addRow = [&](const char* begin, const char* end) {
            ++chunk.rows;
            if (!chunk.reachesTime) chunk.reachesTime = countFields(begin, end, dialect, timeColumn) >= timeColumn;
        };
        const auto onLine = [&](const char* begin, const char* end) {
            ++chunk.lines;
            if (!(dialect.skipBlankLines && isBlankLine(begin, end))) addRow(begin, end);
            return true;
        };
        // A line that starts with neither a blank nor a line end is no blank line, and
        // cannot reach the time column with fewer separators than fields before it.
        const bool blanksSeparate = dialect.separator == kBlankRunsSeparator;
        const auto onPlainLine = [&](const char* cursor, const char* end) -> const char* {
            if (end - cursor < kPlainLineReadable || isBlank(*cursor)) return nullptr;
            std::size_t separators = 0;
            const char* const lineFeed = plainLineEnd(cursor, dialect.separator, blanksSeparate, separators);
            if (!lineFeed || lineFeed == cursor) return nullptr;
            if (dialect.longestLine != 0 && static_cast<std::size_t>(lineFeed - cursor) > dialect.longestLine)
                return nullptr;
            ++chunk.lines;
            if (chunk.reachesTime || separators + 1 < timeColumn) {
                ++chunk.rows;
            } else {
                addRow(cursor, lineFeed);
            }
            return lineFeed + 1;
        };
        const LinesEnd ended = forEachLineTaking(read, buffer, lineRulesOf(dialect), onLine, onPlainLine);
        if (ended == LinesEnd::tooLong) return;
    }
    chunk.shortRead = !read.readAll();
}

class ChunkParser {
public:
    ChunkParser(Chunk& chunk, ParsedPointFile& into, const ParseSettings& settings, bool readsTimes)
        : chunk(chunk),
          rows(into.rows),
          times(into.times),
          dialect(settings.dialect),
          columns(into.columns),
          lines(settings.dialect, settings),
          readsTimes(readsTimes),
          lineColumnValues(lines.valueColumns()) {
        chunk.unresolvedRows.fill(kUnset);
    }

    // False to stop: at a refused line, or past the lines counted.
    bool addLine(const char* begin, const char* end) {
        const std::uint64_t line = chunk.firstLine + chunk.parsedLines++;
        if (dialect.skipBlankLines && isBlankLine(begin, end)) {
            ++chunk.blankLines;
            return true;
        }
        if (chunk.parsedRows == chunk.rows) {
            ++chunk.parsedRows;  // more lines than counted: the file changed in between
            return false;
        }
        FieldRefusal refused;
        const unsigned setSlots = lines.read(begin, end, scratch, refused, lineColumnValues.data(), &chunk.textColumns);
        if (refused.any()) {
            refuse(line, begin, end, describe(refused, dialect));
            return false;
        }
        addRow(setSlots, line);
        return true;
    }

    // The line at cursor when LineFields::readPlain reads it: where the next line starts;
    // nullptr leaves it to addLine.
    const char* addPlainLine(const char* cursor, const char* end) {
        if (chunk.parsedRows == chunk.rows) return nullptr;
        unsigned setSlots;
        const char* const lineFeed = lines.readPlain(cursor, end, scratch, setSlots);
        if (!lineFeed) return nullptr;
        addRow(setSlots, chunk.firstLine + chunk.parsedLines++);
        return lineFeed + 1;
    }

    void finish(LinesEnd ended) {
        if (ended == LinesEnd::tooLong && !chunk.refusal) {
            const std::uint64_t line = chunk.firstLine + chunk.parsedLines;
            chunk.refusal = LineRefusal{line, "line " + std::to_string(line) + " is longer than " +
                                                  std::to_string(dialect.longestLine) + " bytes"};
        }
        for (std::size_t& unresolved : chunk.unresolvedRows) unresolved = std::min(unresolved, chunk.parsedRows);
        chunk.lastValues = scratch;
    }

private:
    // The row of the line just read into scratch, which set setSlots.
    void addRow(unsigned setSlots, std::uint64_t line) {
        // Once every slot has been set, which the first full line does, nothing is left to note.
        if (const unsigned firstSet = setSlots & ~slotsSet) {
            for (std::size_t slot = 1; slot < kSlots; ++slot) {
                if (firstSet & (1u << slot)) chunk.unresolvedRows[slot] = chunk.parsedRows;
            }
            slotsSet |= firstSet;
        }
        const std::size_t index = chunk.firstRow + chunk.parsedRows;
        PointRow& row = rows[index];
        row[0] = static_cast<double>(index + 1);
        for (std::size_t axis = 1; axis <= kCoordinatesPerRow; ++axis) {
            row[axis] = scratch[axis];
            if (chunk.unresolvedRows[axis] != kUnset) chunk.maxima[axis].note(scratch[axis]);
        }
        if (readsTimes) {
            times[index] = scratch[kTimeSlot];
            if (setSlots & (1u << kTimeSlot)) noteTime(line);
        }
        for (std::size_t column = 0; column < lineColumnValues.size(); ++column)
            columns[column].values[index] = lineColumnValues[column];
        ++chunk.parsedRows;
    }

    void noteTime(std::uint64_t line) {
        if (chunk.firstTimeLine == 0) {
            chunk.firstTimeLine = line;
            chunk.firstTime = scratch[kTimeSlot];
        }
        chunk.timeOrder.note(scratch[kTimeSlot], static_cast<std::size_t>(line));
    }

    void refuse(std::uint64_t line, const char* begin, const char* end, const std::string& why) {
        chunk.refusal = LineRefusal{line, "line " + std::to_string(line) + ": " + quoteLine(begin, end) + " " + why};
    }

    static constexpr std::size_t kUnset = static_cast<std::size_t>(-1);
    Chunk& chunk;
    std::vector<PointRow>& rows;
    std::vector<double>& times;
    const PointFileDialect& dialect;
    std::vector<ValueColumn>& columns;
    LineFields lines;
    LineValues scratch{};
    unsigned slotsSet = 0;  // a bit for each slot a line of the chunk has set
    bool readsTimes;
    std::vector<float> lineColumnValues;  // the line's value of each value column
};

void parseChunk(int fd, Chunk& chunk, ReadBuffer& buffer, ParsedPointFile& into, const ParseSettings& settings,
                bool readsTimes) {
    RangeReader read(fd, chunk.begin, chunk.end, settings.progress);
    ChunkParser parser(chunk, into, settings, readsTimes);
    const LinesEnd ended = forEachLineTaking(
        read, buffer, lineRulesOf(settings.dialect),
        [&parser](const char* begin, const char* end) { return parser.addLine(begin, end); },
        [&parser](const char* cursor, const char* end) { return parser.addPlainLine(cursor, end); });
    parser.finish(ended);
    chunk.shortRead = chunk.shortRead || (ended == LinesEnd::all && !read.readAll());
}

// The first line whose time goes back or is not finite, in file order: where a chunk's
// first time goes back from the time carried into it, or within the chunk.
std::optional<TimeFault> firstTimeFault(const Chunk& chunk, bool timeCarriedIn, double carriedTime) {
    if (chunk.firstTimeLine != 0 && timeCarriedIn) {
        TimeOrderCheck boundary;
        boundary.note(carriedTime, 0);
        boundary.note(chunk.firstTime, static_cast<std::size_t>(chunk.firstTimeLine));
        if (boundary.fault()) return boundary.fault();
    }
    return chunk.timeOrder.fault();
}

// Gives each chunk's first rows the values carried in from the chunks before, and
// gathers the maxima, blank lines and the first time fault in file order.
void resolveCarriedValues(std::vector<Chunk>& chunks, ParsedPointFile& into, bool readsTimes) {
    LineValues carried{};
    std::array<AxisMaximum, kCoordinatesPerRow + 1> maxima{};
    bool timesReached = false;
    into.blankLines = 0;
    into.timeFault.reset();
    for (const Chunk& chunk : chunks) {
        into.blankLines += chunk.blankLines;
        if (readsTimes && !into.timeFault) {
            const bool timeCarriedIn = chunk.firstRow + chunk.unresolvedRows[kTimeSlot] != 0;
            into.timeFault = firstTimeFault(chunk, timeCarriedIn, carried[kTimeSlot]);
        }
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
    if (!timesReached) {
        std::vector<double>().swap(into.times);
        into.timeFault.reset();
    }
    // The loader notes the first row's value whatever it is, a NaN included, and no value
    // is larger than a NaN; gaps hold no value.
    double* const results[] = {nullptr, &into.maxX, &into.maxY, &into.maxZ};
    for (std::size_t axis = 1; axis <= kCoordinatesPerRow; ++axis) {
        if (into.rows.empty()) {
            *results[axis] = 0.0;
        } else {
            const double first = into.rows.front()[axis];
            *results[axis] = std::isnan(first) && !isGapCoordinate(first) ? first : maxima[axis].value;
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

std::size_t chunkBufferBytes(const ParseSettings& settings) {
    return std::min(kLargestChunkBuffer, std::max(kSmallestChunkBuffer, settings.chunkBytes));
}

// Value columns are read by position only, and at most kMostValueColumns of them.
void prepareValueColumns(const ParseSettings& settings, std::size_t rows, std::vector<ValueColumn>& columns) {
    columns.clear();
    const PointFileDialect& dialect = settings.dialect;
    if (!(dialect.fieldsByPosition && dialect.wholeNumbers && dialect.separator != kBlankRunsSeparator)) return;
    const std::size_t count = std::min(settings.valueFields.size(), kMostValueColumns);
    for (std::size_t column = 0; column < count; ++column)
        columns.push_back({settings.valueFields[column].first, std::vector<float>(rows)});
}

// Leaves out the value columns with a field that is no number.
void keepNumberColumns(const std::vector<Chunk>& chunks, std::vector<ValueColumn>& columns) {
    std::uint64_t text = 0;
    for (const Chunk& chunk : chunks) text |= chunk.textColumns;
    std::vector<ValueColumn> kept;
    for (std::size_t column = 0; column < columns.size(); ++column) {
        if (!(text & (std::uint64_t{1} << column))) kept.push_back(std::move(columns[column]));
    }
    columns = std::move(kept);
}

ParseOutcome parseSplit(int fd, const char* path, const struct stat& status, std::vector<Chunk>& chunks,
                        unsigned threads, const ParseSettings& settings, ParsedPointFile& into) {
    ParseProgress* const progress = settings.progress;
    const std::size_t last = chunks.size() - 1;
    const std::size_t bufferBytes = chunkBufferBytes(settings);
    forEachChunk(chunks.size(), threads, bufferBytes, [&](std::size_t index, ReadBuffer& buffer) {
        countChunkLines(fd, chunks[index], buffer, settings, index == last);
    });
    if (cancelled(progress)) return ParseOutcome::cancelled;
    std::size_t rows = 0;
    std::uint64_t lines = settings.dialect.firstLineNumber;
    bool readsTimes = false;
    for (Chunk& chunk : chunks) {
        if (chunk.shortRead) return ParseOutcome::changedWhileRead;
        readsTimes = readsTimes || (settings.timeColumn > 0 && chunk.reachesTime);
        chunk.firstRow = rows;
        chunk.firstLine = lines;
        rows += chunk.rows;
        lines += chunk.lines;
    }

    if (settings.betweenPasses) settings.betweenPasses();
    prepareRows(into.rows, rows);
    into.times.clear();
    if (readsTimes) into.times.reserve(rows);
    populate(into.rows.data(), into.rows.capacity() * sizeof(PointRow), threads);
    if (readsTimes) populate(into.times.data(), into.times.capacity() * sizeof(double), threads);
    into.rows.resize(rows);
    into.times.resize(readsTimes ? rows : 0);
    prepareValueColumns(settings, rows, into.columns);
    forEachChunk(chunks.size(), threads, bufferBytes, [&](std::size_t index, ReadBuffer& buffer) {
        parseChunk(fd, chunks[index], buffer, into, settings, readsTimes);
    });
    if (cancelled(progress)) return ParseOutcome::cancelled;
    if (!stillTheSameFile(fd, path, status)) return ParseOutcome::changedWhileRead;
    for (const Chunk& chunk : chunks) {
        if (chunk.shortRead) return ParseOutcome::changedWhileRead;
        if (chunk.refusal) {
            into.refusal = chunk.refusal;
            return ParseOutcome::refused;
        }
        if (chunk.parsedRows != chunk.rows) return ParseOutcome::changedWhileRead;
    }
    resolveCarriedValues(chunks, into, readsTimes);
    keepNumberColumns(chunks, into.columns);
    return ParseOutcome::parsed;
}

unsigned threadsOf(const ParseSettings& settings) {
    return settings.threads != 0 ? settings.threads : std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

double ParseProgress::fraction() const {
    const std::uint64_t total = bytesTotal.load(std::memory_order_relaxed);
    if (total == 0) return 0.0;
    return std::min(1.0, static_cast<double>(bytesDone.load(std::memory_order_relaxed)) / static_cast<double>(total));
}

bool PointFileDialect::isFileCommands() const {
    return separator == ',' && !anyLineEnd && !skipBlankLines && !wholeNumbers && !decimalComma && longestLine == 0 &&
           startOffset == 0 && firstLineNumber == 1 && !fieldsByPosition;
}

ParseOutcome parsePointFile(const char* path, const ParseSettings& settings, ParsedPointFile& into) {
    if (!settings.dialect.isFileCommands()) {
        // Not blocking on a FIFO with no writer: such files are refused once open.
        const Descriptor fd(::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        if (fd.get() < 0) return ParseOutcome::cannotOpen;
        return parseOpenPointFile(fd.get(), path, settings, into);
    }
    // Through stdio, as the loader has always opened it; the split reads by descriptor.
    const File file(std::fopen(path, "r"));
    if (!file) return ParseOutcome::cannotOpen;
    const int fd = ::fileno(file.get());
    const unsigned threads = threadsOf(settings);
    struct stat status {};
    if (threads > 1 && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        const auto size = static_cast<std::uint64_t>(status.st_size);
        std::vector<Chunk> chunks = splitAtLines(fd, 0, size, std::max<std::size_t>(settings.chunkBytes, 1), false);
        // One chunk (a small file) gains nothing from threads.
        if (chunks.size() > 1) {
            if (settings.progress) settings.progress->bytesTotal.store(size * kPasses);
            return parseSplit(fd, path, status, chunks, std::min<std::size_t>(threads, chunks.size()), settings, into);
        }
    }
    return parseSequentially(file.get(), settings, into);
}

ParseOutcome parseOpenPointFile(int fd, const char* path, const ParseSettings& settings, ParsedPointFile& into) {
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return ParseOutcome::notRegularFile;
    const auto size = static_cast<std::uint64_t>(status.st_size);
    const std::uint64_t start = std::min(settings.dialect.startOffset, size);
    std::vector<Chunk> chunks =
        splitAtLines(fd, start, size, std::max<std::size_t>(settings.chunkBytes, 1), settings.dialect.anyLineEnd);
    if (settings.progress) settings.progress->bytesTotal.store((size - start) * kPasses);
    if (chunks.empty()) {
        // No line at all: an empty table, once the file is known to be still the same.
        if (!stillTheSameFile(fd, path, status)) return ParseOutcome::changedWhileRead;
        into.rows.clear();
        into.times.clear();
        into.columns.clear();
        into.maxX = into.maxY = into.maxZ = 0.0;
        into.blankLines = 0;
        into.timeFault.reset();
        return ParseOutcome::parsed;
    }
    const unsigned threads = static_cast<unsigned>(std::min<std::size_t>(threadsOf(settings), chunks.size()));
    return parseSplit(fd, path, status, chunks, threads, settings, into);
}

bool forEachLeadingLine(int fd, const PointFileDialect& dialect,
                        const std::function<bool(const char*, const char*, std::uint64_t)>& onLine,
                        ParseProgress* progress) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) return true;
    RangeReader read(fd, 0, static_cast<std::uint64_t>(status.st_size), progress);
    ReadBuffer buffer(kLineWalkBuffer);
    std::uint64_t consumed = 0;
    const LinesEnd ended = forEachLine(
        read, buffer, lineRulesOf(dialect),
        [&](const char* begin, const char* end) { return onLine(begin, end, consumed); }, &consumed);
    return ended != LinesEnd::tooLong;
}

bool forEachLineRead(const ReadBytes& read, const PointFileDialect& dialect,
                     const std::function<bool(const char*, const char*)>& onLine) {
    ReadBuffer buffer(kLineWalkBuffer);
    return forEachLine(read, buffer, lineRulesOf(dialect), onLine) != LinesEnd::tooLong;
}

std::string quoteLine(const char* begin, const char* end) {
    static const char kHexDigits[] = "0123456789abcdef";
    std::string quoted = "\"";
    const std::size_t length = static_cast<std::size_t>(end - begin);
    for (const char* cursor = begin; cursor != begin + std::min(length, kQuotedLineBytes); ++cursor) {
        const auto byte = static_cast<unsigned char>(*cursor);
        if (byte == '"' || byte == '\\') {
            quoted += '\\';
            quoted += static_cast<char>(byte);
        } else if (byte >= 0x20 && byte < 0x7f) {
            quoted += static_cast<char>(byte);
        } else {
            quoted += "\\x";
            quoted += kHexDigits[byte >> 4];
            quoted += kHexDigits[byte & 0xf];
        }
    }
    if (length > kQuotedLineBytes) quoted += "...";
    return quoted + "\"";
}
