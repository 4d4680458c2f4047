/*
 * Parses a named text file into a fresh point table, one line at a time. readNamedPointFile pulls
 * lines from LineReader and hands them to NamedTableBuilder, which settles header and separator on
 * the first non-blank lines, then turns each further line into a row and tracks the maxima. The
 * first failure stops the loop, and finish() then gives either a complete table or a reason with
 * an empty table. VisualizerState is untouched until the caller passes a loaded table to
 * installPointTable.
 */
#include "player/namedPointFile.h"

#include <sys/types.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "decimalField.h"

namespace {

constexpr const char kUtf8ByteOrderMark[] = "\xEF\xBB\xBF";
constexpr std::size_t kCoordinatesPerRow = 3;
// Characters of a bad line quoted in the reason.
constexpr std::size_t kQuotedLineLength = 40;

// unique_ptr does not call its deleter for null, so a failed fopen never reaches fclose.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

enum class Separator { comma, semicolon, tab, whitespace };

// A view into the line's own characters, not terminated by a null; it is valid only while that
// string lives unchanged.
struct Field {
    const char* begin;
    const char* end;
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool isBlankLine(const std::string& line) {
    for (const char c : line) {
        if (!isBlank(c) && c != '\r') return false;
    }
    return true;
}

// A line holding several candidates is split at the first found in this order: "1;2,5;3" gives
// three fields, the middle one "2,5".
Separator detectSeparator(const std::string& line) {
    if (line.find('\t') != std::string::npos) return Separator::tab;
    if (line.find(';') != std::string::npos) return Separator::semicolon;
    if (line.find(',') != std::string::npos) return Separator::comma;
    return Separator::whitespace;
}

// The line's non-empty fields (empty ones are dropped, as the point file's loader does).
std::vector<Field> splitFields(const std::string& line, Separator separator) {
    std::vector<Field> fields;
    const char* cursor = line.data();
    const char* const end = line.data() + line.size();
    const auto separates = [separator](char c) {
        switch (separator) {
            case Separator::comma:
                return c == ',';
            case Separator::semicolon:
                return c == ';';
            case Separator::tab:
                return c == '\t';
            case Separator::whitespace:
                return isBlank(c);
        }
        return false;
    };
    while (cursor != end) {
        const char* fieldEnd = cursor;
        while (fieldEnd != end && !separates(*fieldEnd)) ++fieldEnd;
        if (fieldEnd != cursor) fields.push_back({cursor, fieldEnd});
        // Stepping past a separator must stop at the end, or the cursor would pass it and the loop
        // would not finish. For "1,,2" the empty middle field is dropped, so 2 becomes the second
        // coordinate.
        cursor = fieldEnd == end ? end : fieldEnd + 1;
    }
    return fields;
}

// Whether atof would read a number from the field's start rather than give up.
bool startsNumber(const Field& field) {
    // strtod needs terminated text and skips leading white space. Run on the line itself, a field
    // of one space before a tab would read the next column's number; the copy confines it to this
    // field.
    const std::string text(field.begin, field.end);
    char* parsedEnd = nullptr;
    std::strtod(text.c_str(), &parsedEnd);
    return parsedEnd != text.c_str();
}

bool anyFieldStartsNumber(const std::vector<Field>& fields) {
    for (const Field& field : fields) {
        if (startsNumber(field)) return true;
    }
    return false;
}

std::string quoted(const std::string& line) {
    std::string shown = line.size() > kQuotedLineLength ? line.substr(0, kQuotedLineLength) + "..." : line;
    return "\"" + shown + "\"";
}

// Lines of a file without their line feeds; the last one also when no line feed ends it.
class LineReader {
public:
    explicit LineReader(std::FILE* file) : file(file) {}
    ~LineReader() { std::free(buffer); }
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // getline reuses and grows one buffer across calls, which the destructor frees. It returns a
    // negative length both at the end and on an error, so the caller must ask ferror which it was.
    bool next(std::string& line) {
        const ssize_t length = ::getline(&buffer, &capacity, file);
        if (length < 0) return false;
        line.assign(buffer, static_cast<std::size_t>(length));
        if (!line.empty() && line.back() == '\n') line.pop_back();
        return true;
    }

private:
    std::FILE* file;
    char* buffer = nullptr;
    std::size_t capacity = 0;
};

void dropCarriageReturn(std::string& line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
}

// Collects rows and the first reason for failure. It keeps a reference to the path, so that string
// must outlive it, and finish() moves the result out, so it is called once.
class NamedTableBuilder {
public:
    explicit NamedTableBuilder(const std::string& path) : path(path) {}

    // False, with failure set, at a bad line.
    bool addLine(int lineNumber, std::string line) {
        // The mark goes before any other test: left in place, it would keep the first field from
        // starting a number, and a first row of data could pass for a header.
        if (lineNumber == 1 && line.rfind(kUtf8ByteOrderMark, 0) == 0) line.erase(0, std::strlen(kUtf8ByteOrderMark));
        dropCarriageReturn(line);
        if (isBlankLine(line)) {
            ++result.table.linesSkipped;
            return true;
        }
        if (!separatorKnown) {
            separator = detectSeparator(line);
            const std::vector<Field> fields = splitFields(line, separator);
            // At most one header is accepted. The separator stays open after it, so a header
            // "x;y;z" may precede rows such as "1,2,3"; a second line without numbers goes on to
            // addDataLine and fails there.
            if (!headerSeen && !anyFieldStartsNumber(fields)) {
                headerSeen = true;
                ++result.table.linesSkipped;
                return true;
            }
            separatorKnown = true;
        }
        return addDataLine(lineNumber, line);
    }

    NamedLoadResult finish() {
        if (result.failure.empty() && result.table.rows.empty()) result.failure = path + ": holds no row";
        result.loaded = result.failure.empty();
        // Rows gathered before a bad line or a read error are dropped, so a failed result carries
        // no partial table.
        if (!result.loaded) result.table = {};
        return std::move(result);
    }

    void fail(const std::string& reason) { result.failure = path + ": " + reason; }

private:
    // Fields fill scratch[1] to scratch[3]. Since scratch lives on between lines, "1,2,3" followed
    // by "4,5" gives 4, 5, 3.
    bool addDataLine(int lineNumber, const std::string& line) {
        std::size_t position = 1;
        for (const Field& field : splitFields(line, separator)) {
            if (!startsNumber(field)) {
                fail("line " + std::to_string(lineNumber) + ": " + quoted(line) +
                     " holds a field that is not a number");
                return false;
            }
            scratch[position] = toDouble(field.begin, field.end);
            // Stops after the third coordinate, so further columns are not checked: "1,2,3,label"
            // is a good row.
            if (position++ == kCoordinatesPerRow) break;
        }
        std::vector<PointRow>& rows = result.table.rows;
        // Element 0 is the row's number, counted from 1 over data rows, not file lines.
        scratch[0] = static_cast<double>(rows.size() + 1);
        rows.push_back(scratch);
        noteMaxima(rows.back());
        return true;
    }

    void noteMaxima(const PointRow& row) {
        NamedPointTable& table = result.table;
        // The row is already in the table here, so a size of 1 marks the first. It sets the maxima
        // outright; starting from 0 would give a table with x values -5 and -2 a maximum of 0
        // instead of -2.
        const bool first = table.rows.size() == 1;
        if (first || row[1] > table.maxX) table.maxX = row[1];
        if (first || row[2] > table.maxY) table.maxY = row[2];
        if (first || row[3] > table.maxZ) table.maxZ = row[3];
    }

    const std::string& path;
    const AtofFieldConverter toDouble;
    NamedLoadResult result;
    PointRow scratch{};
    Separator separator = Separator::comma;
    bool separatorKnown = false;
    bool headerSeen = false;
};

}  // namespace

NamedLoadResult readNamedPointFile(const std::string& path) {
    NamedTableBuilder builder(path);
    const File file(std::fopen(path.c_str(), "r"));
    if (!file) {
        builder.fail(std::string("cannot be opened: ") + std::strerror(errno));
        return builder.finish();
    }
    LineReader lines(file.get());
    std::string line;
    int lineNumber = 0;
    while (lines.next(line)) {
        if (!builder.addLine(++lineNumber, line)) return builder.finish();
    }
    if (std::ferror(file.get())) builder.fail(std::string("cannot be read: ") + std::strerror(errno));
    return builder.finish();
}

void installPointTable(VisualizerState& state, NamedPointTable&& table) {
    state.pointTable = std::move(table.rows);
    // The count is taken from state's table because the rows have just been moved there. It is one
    // more than the number of rows: 10 rows give 11.
    state.rowCount = static_cast<int>(state.pointTable.size() + 1);
    state.maxX = table.maxX;
    state.maxY = table.maxY;
    state.maxZ = table.maxZ;
}
