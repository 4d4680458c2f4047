#include "loading/namedPointFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fileDescriptor.h"
#include "isoDateTime.h"
#include "loading/loadFailure.h"
#include "loading/localMetres.h"
#include "loading/pointColumns.h"
#include "player/pathConfinement.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool isBlankLine(const std::string& line) {
    for (const char c : line) {
        if (!isBlank(c)) return false;
    }
    return true;
}

// The order decides lines that hold several candidates: "1,5;2,5;3" must split at the semicolons,
// which leaves its commas to be read as decimal commas.
char detectSeparator(const std::string& line) {
    if (line.find('\t') != std::string::npos) return '\t';
    if (line.find(';') != std::string::npos) return ';';
    if (line.find(',') != std::string::npos) return ',';
    return kBlankRunsSeparator;
}

// Whether atof would read a number from the field's start rather than give up.
bool startsNumber(const std::string& field) {
    char* parsedEnd = nullptr;
    std::strtod(field.c_str(), &parsedEnd);
    return parsedEnd != field.c_str();
}

// A header names columns: none of its fields starts a number.
bool isHeader(const std::string& line, char separator) {
    std::size_t start = 0;
    // The last field ends at line.size(), which makes start one more than that and ends the loop.
    while (start <= line.size()) {
        std::size_t end = start;
        while (end < line.size() && !(separator == kBlankRunsSeparator ? isBlank(line[end]) : line[end] == separator)) {
            ++end;
        }
        // Empty fields are passed over; in a run of blanks each further blank makes one. "x,y,z"
        // is a header, but "x,2,z" is not, since one number is enough to make the line data.
        if (end > start && startsNumber(line.substr(start, end - start))) return false;
        start = end + 1;
    }
    return true;
}

// Words a capture export's row of units under its header holds.
constexpr const char* kUnitWords[] = {"m",     "mm",    "cm",   "km",    "s",      "ms",  "us",     "ns",
                                      "sec",   "msec",  "usec", "nsec",  "deg",    "rad", "m/s",    "mm/s",
                                      "deg/s", "rad/s", "hz",   "frame", "frames", "%",   "seconds"};

// A row of units: every field it has is a unit's word, bare or in brackets.
bool isUnitRow(const std::string& line, char separator) {
    bool anyUnit = false;
    for (std::string field : headerFields(line, separator)) {
        if (field.empty()) continue;
        if (field.size() > 2 && (field.front() == '[' || field.front() == '('))
            field = field.substr(1, field.size() - 2);
        for (char& c : field) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (std::none_of(std::begin(kUnitWords), std::end(kUnitWords), [&](const char* unit) { return field == unit; }))
            return false;
        anyUnit = true;
    }
    return anyUnit;
}

// What comes before the rows: a byte-order mark, blank lines, a header and a row of
// units under it; the separator of the first data line, and the header's line.
struct Preamble {
    PointFileDialect dialect;
    int linesSkipped = 0;
    bool tooLong = false;
    std::optional<std::string> header;
    std::string firstRow;  // the first data line
};

// Set before the leading lines are read, so that they are split by the same line ends and held to
// the same length as the rows.
PointFileDialect namedDialect() {
    PointFileDialect dialect;
    dialect.anyLineEnd = true;
    dialect.skipBlankLines = true;
    dialect.wholeNumbers = true;
    dialect.longestLine = kLongestNamedLine;
    return dialect;
}

Preamble readPreamble(int fd, ParseProgress* progress) {
    Preamble preamble;
    PointFileDialect& dialect = preamble.dialect;
    dialect = namedDialect();
    std::uint64_t lineNumber = 0;
    int blankLines = 0;  // before a header or units, whose skipping counts them
    bool unitsSeen = false;
    const auto onLine = [&](const char* begin, const char* end, std::uint64_t offsetAfter) {
        if (++lineNumber == 1 && startsWithByteOrderMark(begin, end)) {
            begin += kByteOrderMarkBytes;
            dialect.startOffset = kByteOrderMarkBytes;
        }
        const std::string line(begin, end);
        if (isBlankLine(line)) {
            ++blankLines;
            return true;
        }
        dialect.separator = detectSeparator(line);
        if (!isHeader(line, dialect.separator)) {
            preamble.firstRow = line;
            return false;  // the first data line
        }
        if (preamble.header) {
            if (unitsSeen || !isUnitRow(line, detectSeparator(*preamble.header))) return false;
            unitsSeen = true;
        } else {
            preamble.header = line;
        }
        preamble.linesSkipped = blankLines + 1 + (unitsSeen ? 1 : 0);
        dialect.startOffset = offsetAfter;
        dialect.firstLineNumber = lineNumber + 1;
        return true;
    };
    preamble.tooLong = !forEachLeadingLine(fd, dialect, onLine, progress);
    if (preamble.tooLong) dialect.firstLineNumber = lineNumber + 1;
    dialect.decimalComma = dialect.separator == ';';
    return preamble;
}

// The header's names, split as the rows are, or by its own separator when that leaves
// it whole ("x y z" over rows of "1;2;3").
std::optional<std::vector<std::string>> headerOf(const Preamble& preamble) {
    if (!preamble.header) return std::nullopt;
    std::vector<std::string> fields = headerFields(*preamble.header, preamble.dialect.separator);
    if (fields.size() == 1) fields = headerFields(*preamble.header, detectSeparator(*preamble.header));
    return fields;
}

// Whether the first row's time field is an ISO 8601 date-time: the time column's form.
bool holdsIsoTime(const Preamble& preamble, const PointFileDialect& dialect, std::size_t timeField) {
    if (timeField == 0) return false;
    std::vector<std::string> fields = headerFields(preamble.firstRow, dialect.separator);
    // Fields are counted as the rows' are: by position, or without the empty ones.
    if (!dialect.fieldsByPosition) {
        fields.erase(std::remove_if(fields.begin(), fields.end(), [](const std::string& f) { return f.empty(); }),
                     fields.end());
    }
    if (timeField > fields.size()) return false;
    const std::string& field = fields[timeField - 1];
    return readIsoDateTime(field).has_value();
}

// A time going back names the column a header names it by; a date-time's is said as one
// (its seconds since the epoch would say nothing).
void nameTimeFaultsColumn(ParsedPointFile& parsed, const ChosenColumns& columns, bool isoTimes) {
    if (!parsed.timeFault) return;
    if (isoTimes) parsed.timeFault->reason = "the date-time goes back from the line before's";
    if (columns.timeField == 0 || columns.timeField > columns.header.size()) return;
    parsed.timeFault->reason +=
        " in column " + std::to_string(columns.timeField) + " (\"" + columns.header[columns.timeField - 1] + "\")";
}

// Times in seconds: scaled from their unit, and date-times from the first row's.
void toSecondsFromStart(std::vector<double>& times, double secondsPerUnit, bool fromStart) {
    if (times.empty() || (secondsPerUnit == 1.0 && !fromStart)) return;
    const double start = fromStart ? times.front() : 0.0;
    for (double& time : times) time = (time - start) * secondsPerUnit;
}

// An empty string means success. A file that parsed well but has no rows, such as a header alone,
// becomes a failure here.
std::string describe(ParseOutcome outcome, const ParsedPointFile& parsed) {
    if (outcome == ParseOutcome::parsed) return parsed.rows.empty() ? "holds no row" : "";
    return parseFailureReason(outcome, parsed);
}

// A UTF-16 file is refused at its first line of digits and zero bytes; saying why it is
// says what to do.
bool refusedAsUtf16(int fd, ParseOutcome outcome) {
    if (outcome != ParseOutcome::refused) return false;
    unsigned char head[kUtf16SampleBytes];
    const ssize_t got = ::pread(fd, head, sizeof head, 0);
    return got > 0 && looksLikeUtf16(head, static_cast<std::size_t>(got));
}

NamedLoadResult failed(const std::string& path, const std::string& reason) {
    NamedLoadResult result;
    result.failure = path + ": " + reason;
    return result;
}

}  // namespace

std::string parseFailureReason(ParseOutcome outcome, const ParsedPointFile& parsed) {
    switch (outcome) {
        case ParseOutcome::cannotOpen:
            return "cannot be opened";
        case ParseOutcome::notRegularFile:
            return "is not a regular file";
        case ParseOutcome::changedWhileRead:
            return "changed while it was read";
        case ParseOutcome::cancelled:
            return "load cancelled";
        case ParseOutcome::refused:
            return parsed.refusal ? parsed.refusal->reason : "refused";
        case ParseOutcome::parsed:
            break;
    }
    return "";
}

namespace {

bool endsWithLineBreak(int fd) {
    struct stat status {};
    char last = 0;
    if (::fstat(fd, &status) != 0 || status.st_size < 1) return false;
    if (::pread(fd, &last, 1, status.st_size - 1) != 1) return false;
    return last == '\n' || last == '\r';
}

}  // namespace

NamedLoadResult readNamedPointFile(const std::string& path, const NamedReadOptions& options) {
    // Not blocking on a FIFO without a writer: only regular files are read.
    const OpenedToRead opened = openToRead(path, options.confinement);
    if (!opened.refusal.empty()) return failed(path, opened.refusal);
    const Descriptor& fd = opened.fd;
    if (fd.get() < 0) return failed(path, openFailureReason(path, opened.error));
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) return failed(path, std::string("cannot be read: ") + std::strerror(errno));
    // A folder is refused as reading it would be.
    if (S_ISDIR(status.st_mode)) return failed(path, std::string("cannot be read: ") + std::strerror(EISDIR));
    if (!S_ISREG(status.st_mode)) return failed(path, "is not a regular file");
    if (static_cast<std::uint64_t>(status.st_size) > kLargestNamedFile) return failed(path, namedFileTooLarge());

    const Preamble preamble = readPreamble(fd.get(), options.progress);
    if (preamble.tooLong) {
        return failed(path, "line " + std::to_string(preamble.dialect.firstLineNumber) + " is longer than " +
                                std::to_string(kLongestNamedLine) + " bytes");
    }
    const std::optional<std::vector<std::string>> header = headerOf(preamble);
    const auto choice = chooseColumns(header ? &*header : nullptr, options.columns);
    if (const auto* why = std::get_if<std::string>(&choice)) return failed(path, *why);
    const ChosenColumns& columns = std::get<ChosenColumns>(choice);
    ParseSettings settings;
    settings.threads = options.threads;
    settings.chunkBytes = options.chunkBytes;
    settings.timeColumn = static_cast<int>(columns.timeField);
    settings.axisFields = columns.axisFields;
    settings.valueFields = columns.values;
    settings.dialect = preamble.dialect;
    settings.dialect.fieldsByPosition = columns.byName && preamble.dialect.separator != kBlankRunsSeparator;
    settings.dialect.columnNames = &columns.header;
    settings.dialect.isoTimes = holdsIsoTime(preamble, settings.dialect, columns.timeField);
    settings.progress = options.progress;
    ParsedPointFile parsed;
    const ParseOutcome outcome = parseOpenPointFile(fd.get(), path.c_str(), settings, parsed);
    const std::string failure = describe(outcome, parsed);
    if (!failure.empty()) return failed(path, refusedAsUtf16(fd.get(), outcome) ? utf16Refusal() : failure);
    if (columns.geodetic) {
        if (const std::optional<std::string> why = placeInLocalMetres(parsed)) return failed(path, *why);
    }
    nameTimeFaultsColumn(parsed, columns, settings.dialect.isoTimes);
    toSecondsFromStart(parsed.times, settings.dialect.isoTimes ? 1.0 : columns.secondsPerTimeUnit,
                       settings.dialect.isoTimes);

    NamedLoadResult result;
    result.loaded = true;
    result.endsWithLineBreak = endsWithLineBreak(fd.get());
    result.linesSkipped = preamble.linesSkipped + static_cast<int>(parsed.blankLines);
    result.columns = columns.described;
    result.table = std::move(parsed);
    return result;
}
