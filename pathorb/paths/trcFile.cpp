#include "paths/trcFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <set>
#include <vector>

#include "decimalField.h"
#include "namedFileBytes.h"
#include "paths/delimitedFields.h"
#include "paths/longFormFile.h"

namespace {

constexpr const char* kFirstWord = "PathFileType";

PointFileDialect trcLines() {
    PointFileDialect dialect;
    dialect.anyLineEnd = true;
    dialect.longestLine = kLongestLongFormLine;
    return dialect;
}

// Passes on fractions too, so a caller that needs a count checks for that itself.
std::optional<double> numberIn(const std::string& field) {
    double value = 0;
    if (readWholeNumber(field.data(), field.data() + field.size(), false, value) != WholeNumber::number) {
        return std::nullopt;
    }
    return value;
}

// An empty field is blank as well, since all_of holds for an empty range.
bool blank(const std::string& field) {
    return std::all_of(field.begin(), field.end(), [](char c) { return c == ' ' || c == '\t'; });
}

class TrcReader {
public:
    explicit TrcReader(std::string name) : name(std::move(name)) {}

    bool take(const char* begin, const char* end) {
        ++lineNumber;
        const std::string line(begin, end);
        // Checked before the split, so a delimiter fault in the first line cannot hide that the
        // file is no TRC file.
        if (lineNumber == 1) return checkFirst(line);
        const DelimitedLine split = splitDelimited(line, '\t');
        if (!split.fault.empty()) return refuse(split.fault);
        const std::vector<std::string>& fields = split.fields;
        switch (lineNumber) {
            case 2:
                names = fields;
                return true;
            case 3:
                return takeCounts(fields);
            case 4:
                return takeMarkers(fields);
            case 5:
                return true;
            default:
                if (std::all_of(fields.begin(), fields.end(), blank)) return true;
                return takeFrame(fields);
        }
    }

    // An overlong line never reaches take, so it is counted here for the message to name the right
    // line.
    void refuseLongLine() {
        ++lineNumber;
        refuse("the line is longer than " + std::to_string(kLongestLongFormLine) + " bytes");
    }

    PathTablesRead result() {
        if (refusal) return {*refusal, {}};
        if (lineNumber < 5) return {name + ": ends before its five header lines end", {}};
        if (tables.empty()) return {name + ": holds no markers", {}};
        if (frames == 0) return {name + ": holds no frames", {}};
        // Only too few can be left to find here: takeFrame refuses the first frame past the count.
        if (frames < framesSaid) {
            return {
                name + ": holds " + std::to_string(frames) + " frames where line 3 says " + std::to_string(framesSaid),
                {}};
        }
        for (auto& entry : tables) takeMaximaOfRows(entry.second);
        PathTablesRead read;
        read.tables = std::move(tables);
        return read;
    }

private:
    // Keeps the first reason and ignores later ones. Returns false so that a caller can refuse and
    // stop in one statement.
    bool refuse(const std::string& why) {
        if (!refusal) refusal = name + ": line " + std::to_string(lineNumber) + ": " + why;
        return false;
    }

    bool checkFirst(const std::string& line) {
        std::string text = line;
        if (text.compare(0, 3, "\xef\xbb\xbf") == 0) text.erase(0, 3);
        if (text.compare(0, std::strlen(kFirstWord), kFirstWord) != 0) return refuse("not a TRC file's first line");
        return true;
    }

    std::optional<double> countOf(const std::vector<std::string>& values, const char* key) const {
        for (std::size_t at = 0; at < names.size() && at < values.size(); ++at) {
            if (names[at] == key) return numberIn(values[at]);
        }
        return std::nullopt;
    }

    bool takeCounts(const std::vector<std::string>& values) {
        const auto markers = countOf(values, "NumMarkers");
        const auto said = countOf(values, "NumFrames");
        // NaN fails the first comparison and infinity the last, so neither reaches the casts
        // below.
        const auto whole = [](std::optional<double> n) { return n && *n >= 0 && *n == std::floor(*n) && *n < 1e12; };
        if (!whole(markers) || !whole(said)) return refuse("names no NumMarkers and NumFrames of whole numbers");
        markersSaid = static_cast<std::size_t>(*markers);
        framesSaid = static_cast<std::size_t>(*said);
        if (markersSaid > kMostLongFormPaths) {
            return refuse("holds more than " + std::to_string(kMostLongFormPaths) + " markers");
        }
        return true;
    }

    bool takeMarkers(const std::vector<std::string>& fields) {
        // A marker's name heads each third column; tabs past the last are no markers.
        std::size_t columns = fields.size();
        while (columns > 2 && blank(fields[columns - 1]) && (columns - 2 + 2) / 3 > markersSaid) --columns;
        std::set<std::string> taken;
        for (std::size_t at = 2; at < columns; at += 3) {
            std::string id = pathIdFrom(fields[at]);
            // Ids must be unique. A second LASI in second place becomes marker-2, or marker-2_ if
            // the first marker already has that id.
            if (!isPathId(id) || taken.count(id)) id = "marker-" + std::to_string(tables.size() + 1);
            while (taken.count(id)) id += "_";
            taken.insert(id);
            tables.emplace_back(id, PathTable{});
        }
        if (tables.size() != markersSaid) {
            return refuse("names " + std::to_string(tables.size()) + " markers where line 3 says " +
                          std::to_string(markersSaid));
        }
        return true;
    }

    // The file's own frame number is not read; rows are numbered from 1 by count. A refusal midway
    // leaves some tables a row longer, which is harmless only because result then drops them all.
    bool takeFrame(const std::vector<std::string>& fields) {
        if (++frames > framesSaid) return refuse("a frame past the " + std::to_string(framesSaid) + " line 3 says");
        const std::optional<double> time = fields.size() > 1 ? numberIn(fields[1]) : std::nullopt;
        if (!time) return refuse("field 2, the time, is not a number");
        // Equal times pass, and the first frame may start below zero.
        if (frames > 1 && *time < lastTime) return refuse("the time goes back before the frame above");
        lastTime = *time;
        const double rowNumber = static_cast<double>(frames);
        for (std::size_t marker = 0; marker < tables.size(); ++marker) {
            double values[3] = {};
            int given = 0;
            for (std::size_t axis = 0; axis < 3; ++axis) {
                // The second marker's z is at 2 + 3 + 2 = 7, which a refusal calls field 8.
                const std::size_t at = 2 + 3 * marker + axis;
                if (at >= fields.size() || blank(fields[at])) continue;
                const std::optional<double> value = numberIn(fields[at]);
                if (!value) return refuse("field " + std::to_string(at + 1) + " is not a number");
                values[axis] = *value;
                ++given;
            }
            if (given != 0 && given != 3) {
                return refuse("marker " + tables[marker].first + " has " + std::to_string(3 - given) +
                              " of its fields empty");
            }
            PathTable& table = tables[marker].second;
            // A hidden marker still gets a row and a time, which keeps rows and times of all
            // tables in step.
            table.rows.push_back(given == 0 ? gapRow(rowNumber) : PointRow{rowNumber, values[0], values[1], values[2]});
            table.times.push_back(*time);
        }
        return true;
    }

    std::string name;
    std::size_t lineNumber = 0;
    std::optional<std::string> refusal;
    std::vector<std::string> names;
    std::size_t markersSaid = 0, framesSaid = 0, frames = 0;
    double lastTime = 0;
    std::vector<std::pair<std::string, PathTable>> tables;
};

PathTablesRead readTrc(const ReadBytes& read, const std::string& name) {
    TrcReader reader(name);
    const auto take = [&reader](const char* begin, const char* end) { return reader.take(begin, end); };
    // If take has already refused a line, that earlier reason stands whatever is reported here.
    if (!forEachLineRead(read, trcLines(), take)) reader.refuseLongLine();
    return reader.result();
}

}  // namespace

// Input shorter than the word is simply no match, as substr stops at the end.
bool looksLikeTrc(const char* bytes, std::size_t size) {
    std::string_view head(bytes, size);
    if (head.substr(0, 3) == "\xef\xbb\xbf") head.remove_prefix(3);
    return head.substr(0, std::strlen(kFirstWord)) == kFirstWord;
}

PathTablesRead readTrcFrom(int fd, const std::string& name, ParseProgress* progress) {
    return readNamedFile(fd, name, progress, [&name](const ReadBytes& read) { return readTrc(read, name); });
}

PathTablesRead readTrcText(const std::string& text, const std::string& name) {
    const ReadBytes read = bytesOfText(text);
    return readTrc(read, name);
}
