/*
 * Reads a delimited table in which a row is one position of one path, and gathers the rows into a
 * table per path, in the order the ids first appear. The first line that is not blank fixes the
 * separator and what the columns mean; the lines after it are checked against that, one at a time,
 * and a faulty one ends the reading. Extra columns are judged over the whole file, so they are
 * sorted out only when the result is taken. A failed read is checked for UTF-16 afterwards, to
 * give a more useful reason.
 */
#include "paths/longFormFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <vector>

#include "decimalField.h"
#include "fileDescriptor.h"
#include "loading/loadFailure.h"
#include "namedFileBytes.h"
#include "paths/delimitedFields.h"
#include "pointFileParse.h"

namespace {

constexpr const char* kIdNames[] = {"id", "name", "object", "marker", "track", "drone"};
constexpr const char* kTimeNames[] = {"t", "time", "seconds", "timestamp"};
// The largest size_t, which no real column index reaches.
constexpr std::size_t kNoColumn = static_cast<std::size_t>(-1);

struct Columns {
    std::size_t id = kNoColumn;
    std::array<std::size_t, 3> axes{kNoColumn, kNoColumn, kNoColumn};
    std::size_t time = kNoColumn;
    // Counts only the id, axis and time columns. With the header "id,x,y,z,speed" it is 4, so a
    // row may stop before speed, at the cost of that column.
    std::size_t needed = 0;  // fields a line must reach
    // The other named columns, each kept while every field of it so far is a number.
    struct Value {
        std::string name;
        std::size_t index;
        // Once false it stays false, for all paths, whichever path's row held the bad field.
        bool numbers = true;
    };
    std::vector<Value> values;
};

std::string lowered(std::string text) {
    // The unsigned char matters: tolower is undefined for the negative values a plain char can
    // have.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

template <std::size_t N>
bool isOneOf(const std::string& name, const char* const (&names)[N]) {
    return std::find_if(std::begin(names), std::end(names), [&](const char* n) { return name == n; }) !=
           std::end(names);
}

std::optional<Columns> columnsOf(const std::vector<std::string>& names, std::string& why) {
    Columns columns;
    for (std::size_t index = 0; index < names.size(); ++index) {
        const std::string name = lowered(trimmed(names[index]));
        bool taken = false;
        // The first matching column wins. In "id,name,x,y,z" the id is column 0, and name goes on
        // to be a value column, which lasts only if its fields are numbers.
        if (isOneOf(name, kIdNames) && columns.id == kNoColumn) {
            columns.id = index;
            taken = true;
        }
        if (isOneOf(name, kTimeNames) && columns.time == kNoColumn) {
            columns.time = index;
            taken = true;
        }
        for (std::size_t axis = 0; axis < 3; ++axis) {
            // The letters x, y and z follow one another, so adding the axis number gives the
            // axis's name.
            if (name == std::string(1, static_cast<char>('x' + axis)) && columns.axes[axis] == kNoColumn) {
                columns.axes[axis] = index;
                taken = true;
            }
        }
        const bool named = !name.empty() && isPathId(name);
        const bool seen = std::any_of(columns.values.begin(), columns.values.end(),
                                      [&](const Columns::Value& value) { return value.name == name; });
        // A column whose name is empty, cannot be a path id or repeats an earlier value column is
        // ignored without a refusal.
        if (!taken && named && !seen) columns.values.push_back({name, index});
    }
    if (columns.id == kNoColumn) why = "the header names no id column (id, name, object, marker, track or drone)";
    for (std::size_t axis = 0; axis < 3 && why.empty(); ++axis) {
        if (columns.axes[axis] == kNoColumn) why = std::string("the header names no ") + char('x' + axis) + " column";
    }
    if (!why.empty()) return std::nullopt;
    // Past the checks above, the id and axes are real indexes; only the time may be missing, and
    // it counts as 0 so that kNoColumn does not win the maximum. The + 1 turns the highest index
    // into a field count.
    columns.needed = std::max({columns.id, columns.axes[0], columns.axes[1], columns.axes[2],
                               columns.time == kNoColumn ? 0 : columns.time}) +
                     1;
    return columns;
}

// The long-form file's line rules: LF, CRLF and CR ends, and the line cap.
PointFileDialect longFormLines() {
    PointFileDialect dialect;
    dialect.anyLineEnd = true;
    dialect.longestLine = kLongestLongFormLine;
    return dialect;
}

// Takes a file's lines one at a time, in order, and makes the tables of them.
class LongFormReader {
public:
    explicit LongFormReader(const std::string& name) : name(name) {}

    // The next line, without its end; false once the file is refused (result() says why).
    bool take(const char* begin, const char* end) {
        // Blank lines are counted as well, so the numbers in refusals match the file.
        if (++lineNumber == 1 && startsWithByteOrderMark(begin, end)) begin += kByteOrderMarkBytes;
        const std::string line(begin, end);
        // Tabs count as blanks here, so a tab-separated line with only empty fields is skipped,
        // not refused.
        if (trimmed(line).empty()) return true;
        // A refused row is quoted; the header's refusal names what it lacks.
        const bool row = header;
        const std::string why = row ? takeLine(line) : takeHeader(line);
        if (why.empty()) return true;
        refusal = refused(why, lineNumber, row ? line : std::string());
        return false;
    }

    // The line after the last one taken is longer than the cap.
    void refuseLongLine() {
        refusal = refused("the line is longer than " + std::to_string(kLongestLongFormLine) + " bytes", lineNumber + 1);
    }

    // The tables, once every line is taken, or why the file is refused.
    PathTablesRead result() {
        // The refusal comes first, since a refused file may already hold tables from its earlier
        // rows.
        if (refusal) return *refusal;
        if (!header) return refused("holds no header line");
        if (tables.empty()) return refused("holds no row");
        keepNumberColumns();
        PathTablesRead read;
        // The tables are moved out, so result() is to be called once, after the last line.
        read.tables = std::move(tables);
        startTogether(read.tables);
        return read;
    }

private:
    PathTablesRead refused(const std::string& why, std::size_t line = 0, const std::string& text = {}) const {
        PathTablesRead result;
        result.failure = name + ": " + (line ? "line " + std::to_string(line) + ": " : std::string()) + why;
        if (!text.empty()) result.failure += " (" + quoteLine(text.data(), text.data() + text.size()) + ")";
        return result;
    }

    std::string takeHeader(const std::string& line) {
        header = true;
        // Chosen once, from the header, and used for all rows; a row is never tried with another
        // separator.
        separator = separatorOfHeader(line);
        const DelimitedLine split = splitDelimited(line, separator);
        if (!split.fault.empty()) return split.fault;
        std::string why;
        const auto found = columnsOf(split.fields, why);
        if (found) columns = *found;
        return why;
    }

    std::string takeLine(const std::string& line) {
        const DelimitedLine split = splitDelimited(line, separator);
        if (!split.fault.empty()) return split.fault;
        const std::vector<std::string>& fields = split.fields;
        // Must come before any field is picked by its column: the id, axis and time indexes below
        // are all less than needed.
        if (fields.size() < columns.needed) return "the line has fewer fields than the header's columns";
        const std::string id = trimmed(fields[columns.id]);
        if (!isPathId(id)) return kBadPathId;
        std::array<double, 4> values{};
        // Slots 0 to 2 are x, y and z and slot 3 is the time. Without a time column slot 3 stays 0
        // and is not used.
        for (std::size_t slot = 0; slot < 4; ++slot) {
            const std::size_t column = slot < 3 ? columns.axes[slot] : columns.time;
            if (column == kNoColumn) continue;
            const std::string& field = fields[column];
            if (readWholeNumber(field.data(), field.data() + field.size(), separator == ';', values[slot]) !=
                WholeNumber::number) {
                return "field " + std::to_string(column + 1) + " is not a finite decimal number";
            }
        }
        // Asked for only after the id and numbers have passed, so a row with a bad number starts
        // no table.
        PathTable* table = tableOf(id);
        if (!table) return "more than " + std::to_string(kMostLongFormPaths) + " paths";
        if (columns.time != kNoColumn) {
            // Compared within one path only, so the rows of several paths may be interleaved or
            // follow one another. Equal times pass.
            if (!table->times.empty() && values[3] < table->times.back()) {
                return "the time of path " + id + " goes back before its row above";
            }
            table->times.push_back(values[3]);
        }
        takeValues(fields, *table);
        const bool first = table->rows.empty();
        table->rows.push_back({static_cast<double>(table->rows.size() + 1), values[0], values[1], values[2]});
        for (std::size_t axis = 0; axis < 3; ++axis) {
            // The first row sets the maxima outright, so a path at -5 and then -3 has -3 whatever
            // was there before.
            if (first || values[axis] > table->maxima[axis]) table->maxima[axis] = values[axis];
        }
        return {};
    }

    // Each value column's field of the line, a number or NaN; a column with anything but
    // numbers is dropped at the end.
    void takeValues(const std::vector<std::string>& fields, PathTable& table) {
        // On a path's first row the columns are laid out in the order of columns.values; the same
        // position then means the same column in both.
        if (table.columns.empty()) {
            for (const Columns::Value& value : columns.values) table.columns.push_back({value.name, {}});
        }
        for (std::size_t at = 0; at < columns.values.size(); ++at) {
            Columns::Value& value = columns.values[at];
            double number = 0.0;
            // A row too short to reach the column counts as a failed read, and a column that has
            // already failed is not parsed again.
            const bool read =
                value.numbers && value.index < fields.size() &&
                readWholeNumber(fields[value.index].data(), fields[value.index].data() + fields[value.index].size(),
                                separator == ';', number) == WholeNumber::number;
            if (!read) value.numbers = false;
            // A value is pushed even when the read failed, to keep the list as long as the rows.
            // That 0 does not reach the result, as the column's flag is now false.
            table.columns[at].values.push_back(read ? static_cast<float>(number) : 0.0f);
        }
    }

    void keepNumberColumns() {
        for (auto& entry : tables) {
            std::vector<PathTable::ValueColumn> kept;
            for (std::size_t at = 0; at < columns.values.size(); ++at) {
                // The positions line up because a table is created only while taking a row, and
                // that row goes through takeValues() too.
                if (columns.values[at].numbers) kept.push_back(std::move(entry.second.columns[at]));
            }
            entry.second.columns = std::move(kept);
        }
    }

    PathTable* tableOf(const std::string& id) {
        const auto found = index.find(id);
        // The map holds positions, not pointers, because the vector moves its tables when it
        // grows. For the same reason the pointer returned here is good only until another path is
        // added.
        if (found != index.end()) return &tables[found->second].second;
        // The limit stops new paths only; rows of paths already known are still found above.
        if (tables.size() >= kMostLongFormPaths) return nullptr;
        index.emplace(id, tables.size());
        tables.emplace_back(id, PathTable{});
        return &tables.back().second;
    }

    std::string name;
    std::size_t lineNumber = 0;
    bool header = false;  // seen: the lines after it are rows
    std::optional<PathTablesRead> refusal;
    char separator = ',';
    Columns columns;
    std::vector<std::pair<std::string, PathTable>> tables;
    std::unordered_map<std::string, std::size_t> index;
};

// The tables the bytes that read gives make, by the long-form rules.
PathTablesRead readLongForm(const ReadBytes& read, const std::string& name) {
    LongFormReader reader(name);
    const auto take = [&reader](const char* begin, const char* end) { return reader.take(begin, end); };
    if (!forEachLineRead(read, longFormLines(), take)) reader.refuseLongLine();
    return reader.result();
}

}  // namespace

PathTablesRead readLongFormText(const std::string& text, const std::string& name) {
    const ReadBytes read = bytesOfText(text);
    PathTablesRead result = readLongForm(read, name);
    const auto* head = reinterpret_cast<const unsigned char*>(text.data());
    // Looked at only after a failure, so a file that reads well is not turned away by how its
    // first bytes look.
    if (!result.failure.empty() && looksLikeUtf16(head, std::min(text.size(), kUtf16SampleBytes))) {
        return {name + ": " + utf16Refusal(), {}};
    }
    return result;
}

namespace {

// A UTF-16 file fails at its header of letters and zero bytes; saying why it does says
// what to do.
bool holdsUtf16(int fd) {
    unsigned char head[kUtf16SampleBytes];
    // Reads from offset 0 whatever the file position is after the failed read, and leaves that
    // position alone. Where this read fails, as on a pipe, the answer is false and the first
    // refusal stands.
    const ssize_t got = ::pread(fd, head, sizeof head, 0);
    return got > 0 && looksLikeUtf16(head, static_cast<std::size_t>(got));
}

}  // namespace

PathTablesRead readLongFormFrom(int fd, const std::string& name, ParseProgress* progress) {
    PathTablesRead result =
        readNamedFile(fd, name, progress, [&name](const ReadBytes& read) { return readLongForm(read, name); });
    if (!result.failure.empty() && holdsUtf16(fd)) return {name + ": " + utf16Refusal(), {}};
    return result;
}

PathTablesRead readLongFormFile(const std::string& path) {
    // Opened without waiting: a FIFO would wait for a writer before it could be refused.
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) return {path + ": cannot be opened", {}};
    // The path as given also serves as the name in refusals.
    return readLongFormFrom(fd.get(), path);
}
