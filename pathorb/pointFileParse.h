#pragma once

// The one reader of point files: text lines of fields into point rows [row number, x, y,
// z]. The file command's rules are its defaults; the files a user names are read by the
// same reader with the options of PointFileDialect.
//
// The file command's rules: one row per line (a line feed ends a line, a carriage
// return before it or at the very end of the file goes with it); fields split at commas
// with empty fields dropped, each read as atof reads it; a line sets only the
// coordinates its fields reach and the others keep the line before's (0.0 on the first
// line).
//
// A regular file may be split at line boundaries into chunks parsed on several threads;
// the coordinates a chunk's first lines do not reach are resolved from the chunks before
// it once all are parsed, so the result is the sequential reader's bit for bit. With
// threads = 1 the file command's rules run the sequential reader: the reference the
// split is held to.
//
// Optionally one more field, column timeColumn counting from 1 as fields are counted
// above, is read as seconds into `times`, under the same carrying rule. x, y and z are
// fields 1 to 3 unless axisFields names others.
//
// Safe to call from any thread; touches nothing but its arguments.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "state.h"
#include "timeColumn.h"
#include "valueColumn.h"

// The UTF-8 byte-order mark editors and spreadsheets may write before a file's text.
inline constexpr char kUtf8ByteOrderMark[] = "\xEF\xBB\xBF";
constexpr std::size_t kByteOrderMarkBytes = sizeof kUtf8ByteOrderMark - 1;

inline bool startsWithByteOrderMark(const char* begin, const char* end) {
    return static_cast<std::size_t>(end - begin) >= kByteOrderMarkBytes &&
           std::memcmp(begin, kUtf8ByteOrderMark, kByteOrderMarkBytes) == 0;
}

// The largest file a user names that is read (a point file or a long-form one), in bytes.
// Its tables take about as much memory as its text (a row of some 20 to 30 bytes becomes
// 32 of coordinates, 8 of time, 4 a value), so this bounds the memory a read may take.
// 4 GiB is some 100 to 200 million rows, more than an hour of a thousand drones at 25 Hz;
// a larger file is no table of points (a video, a disk image) and would only fill the
// machine's memory before it was refused. The file command's own file has no bound.
constexpr std::uint64_t kLargestNamedFile = std::uint64_t{4} << 30;
inline std::string namedFileTooLarge() {
    return "is larger than " + std::to_string(kLargestNamedFile) + " bytes, the most a point file may hold";
}

// Bytes of the file a chunk of the split nominally holds; chunks end at a line end.
constexpr std::size_t kDefaultParseChunkBytes = std::size_t{8} << 20;
// The largest magnitude of a time column's number with whole numbers (a coordinate's is
// kLargestWholeNumber): nanoseconds since the epoch for some thirty thousand years.
constexpr double kLargestTimeNumber = 1e21;
// The most value columns a read keeps.
constexpr std::size_t kMostValueColumns = 64;
// The separator value that stands for runs of spaces and tabs.
constexpr char kBlankRunsSeparator = ' ';

// How far a parse has got, readable from another thread while it runs.
struct ParseProgress {
    std::atomic<std::uint64_t> bytesDone{0};
    std::atomic<std::uint64_t> bytesTotal{0};
    // Setting this makes a running parse stop soon with ParseOutcome::cancelled.
    std::atomic<bool> cancel{false};
    // 0 before the parse knows the file's size, 1 when it is through.
    double fraction() const;
};

// The rules a file is read by. The defaults are the file command's; a file a user names
// sets the rest (loading/namedPointFile.h). Any dialect but the default reads regular
// files only, always through the split reader, which notices a file that changes while
// it is read.
struct PointFileDialect {
    char separator = ',';  // or kBlankRunsSeparator
    // A line feed, a carriage return and the pair of them each end a line.
    bool anyLineEnd = false;
    // Lines of nothing but spaces and tabs give no row (counted in blankLines).
    bool skipBlankLines = false;
    // Each field read is one finite decimal number (decimalField.h: readWholeNumber),
    // or the load is refused at its line. Fields beyond the last one read are not looked at.
    bool wholeNumbers = false;
    bool decimalComma = false;  // with wholeNumbers: "3,5" is 3.5
    // With wholeNumbers and a separator other than blanks: each separator ends a field,
    // so that an empty one keeps its place (the columns a header names). A line that
    // does not reach x, y and z, or whose field for one is empty or not a finite number
    // (but for one out of range or too long, refused), is a gap row (state.h); one that
    // ends before the time column keeps the time of the line before, and an empty time
    // is refused. Refusals name the column, by columnNames when given (field 1 first; it
    // must outlive the parse). The maxima pass gaps by.
    bool fieldsByPosition = false;
    const std::vector<std::string>* columnNames = nullptr;
    // With wholeNumbers: the time column holds ISO 8601 date-times (isoDateTime.h), read as
    // seconds since the epoch; a field that is none is refused.
    bool isoTimes = false;
    std::size_t longestLine = 0;  // bytes; a longer line is refused (0: no limit)
    // Where the lines to read begin (past a byte-order mark and a header), and the
    // number of the line that starts there.
    std::uint64_t startOffset = 0;
    std::uint64_t firstLineNumber = 1;

    bool isFileCommands() const;
};

struct ParseSettings {
    unsigned threads = 0;  // 0: one a processor; 1: the sequential reader
    std::size_t chunkBytes = kDefaultParseChunkBytes;
    int timeColumn = 0;  // 0: no time column
    // The fields (from 1, as they are counted) that hold x, y and z.
    std::array<std::size_t, 3> axisFields{1, 2, 3};
    // Fields by position (dialect.fieldsByPosition) read as value columns, with their
    // names (at most kMostValueColumns): a field that is not a number leaves its column
    // out of the table, an empty one is NaN.
    std::vector<std::pair<std::string, std::size_t>> valueFields;
    PointFileDialect dialect;
    ParseProgress* progress = nullptr;
    // Called by a split read once the lines are counted, before they are parsed: the
    // moment at which tests change the file under the read.
    std::function<void()> betweenPasses;
};

// A line the dialect refuses: its number in the file and why, quoting it.
struct LineRefusal {
    std::uint64_t line = 0;
    std::string reason;
};

struct ParsedPointFile {
    std::vector<PointRow> rows;
    // One a row when a time column was asked for and at least one line reaches it;
    // empty otherwise.
    std::vector<double> times;
    // The value columns asked for whose every field is a number or empty, one value a row.
    std::vector<ValueColumn> columns;
    // The largest x, y and z of the rows as the loader has always noted them: the first
    // row's value, then every strictly larger one (0.0 without rows).
    double maxX = 0.0;
    double maxY = 0.0;
    double maxZ = 0.0;
    std::size_t blankLines = 0;          // skipped (skipBlankLines)
    std::optional<LineRefusal> refusal;  // with ParseOutcome::refused
    // The first line whose time goes back or is not finite (with a time column).
    std::optional<TimeFault> timeFault;
};

enum class ParseOutcome {
    parsed,
    cannotOpen,
    notRegularFile,  // dialects other than the file command's
    // The file shrank, grew, was rewritten or removed while it was read (split reads only).
    changedWhileRead,
    cancelled,
    refused,  // a line breaks the dialect's rules: ParsedPointFile::refusal says which
};

// Parses the file at path into `into`, building the rows in the storage `into.rows`
// already holds when it is about the right size. On any outcome but parsed, `into` is
// unspecified except when the file cannot be opened: then it is untouched.
ParseOutcome parsePointFile(const char* path, const ParseSettings& settings, ParsedPointFile& into);

// The same over a regular file already open as fd (named at path, which the parse
// checks still names it at the end).
ParseOutcome parseOpenPointFile(int fd, const char* path, const ParseSettings& settings, ParsedPointFile& into);

// Hands onLine(begin, end, offsetAfter) the lines of the open file fd from its start,
// by the dialect's line ends (offsetAfter: where the next line starts), until onLine
// returns false or the lines end; false when a line is longer than the dialect allows.
bool forEachLeadingLine(int fd, const PointFileDialect& dialect,
                        const std::function<bool(const char*, const char*, std::uint64_t)>& onLine,
                        ParseProgress* progress = nullptr);

// Fills up to `most` bytes at `into` with the next bytes of a file and gives how many; 0
// when they end.
using ReadBytes = std::function<std::size_t(char* into, std::size_t most)>;

// Hands onLine(begin, end) the lines of the bytes that read gives, by the dialect's line
// ends, until onLine returns false or the bytes end; false when a line is longer than the
// dialect allows. A buffer at a time is read, and a line is refused once the bytes held
// of it pass the cap, so that a line however long is never held whole.
bool forEachLineRead(const ReadBytes& read, const PointFileDialect& dialect,
                     const std::function<bool(const char*, const char*)>& onLine);

// A line as a refusal quotes it: its first bytes between double quotes, bytes that are
// not printable ASCII (and quotes and backslashes) escaped, "..." when cut.
std::string quoteLine(const char* begin, const char* end);
