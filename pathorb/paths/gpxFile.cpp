/*
 * Streams XML through expat and turns its tracks and routes into path tables in metres. The
 * handlers keep a stack of open elements, so that a tag counts only under the right parent, and
 * fill the last path and its last point as the text arrives. The first refusal stops the parse and
 * is what the caller gets. Only after a whole parse are empty paths dropped, heights filled, ids
 * chosen and points placed around one origin shared by the paths.
 */
#include "paths/gpxFile.h"

#include <expat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "decimalField.h"
#include "eastNorthUp.h"
#include "isoDateTime.h"
#include "namedFileBytes.h"
#include "paths/longFormFile.h"

namespace {

// The longest text of an element read (a name, a height, a time): longer names are cut,
// longer numbers and times are not what they claim to be.
constexpr std::size_t kLongestElementText = 1024;
constexpr std::size_t kReadBuffer = std::size_t{1} << 16;
// Heights beyond this many metres (a quarter of the way to the moon) are no GPS fix.
constexpr double kHighestHeight = 1e8;

enum class Element { gpx, track, route, segment, point, name, height, time, other };

struct Point {
    double latitude = 0, longitude = 0;
    double height = NAN;  // none given
    std::optional<double> time;
    // The line of the opening tag, kept because the time check runs at the closing tag, when the
    // parser has moved on.
    std::size_t line = 0;
};

struct Path {
    bool route = false;
    // Counted before empty paths are dropped, so a file whose first track has no points still
    // calls its unnamed second one "track-2".
    std::size_t order = 0;  // among the file's tracks, or its routes, from 1
    std::string name;
    bool named = false;
    std::vector<Point> points;
};

// An element's name without its namespace prefix ("gpx:trk" is a trk).
std::string_view localName(const XML_Char* name) {
    const std::string_view whole(name);
    const std::size_t colon = whole.rfind(':');
    return colon == std::string_view::npos ? whole : whole.substr(colon + 1);
}

std::optional<double> numberIn(std::string_view text) {
    double value = 0;
    if (readWholeNumber(text.data(), text.data() + text.size(), false, value) != WholeNumber::number) {
        return std::nullopt;
    }
    return value;
}

class GpxReader {
public:
    explicit GpxReader(std::string name) : name(std::move(name)), parser(XML_ParserCreate(nullptr)) {
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, &GpxReader::started, &GpxReader::ended);
        XML_SetCharacterDataHandler(parser, &GpxReader::text);
    }
    ~GpxReader() { XML_ParserFree(parser); }
    // Expat holds a pointer to this object for its handlers and the destructor frees the parser,
    // so a copy would call back into the wrong object and free the parser twice.
    GpxReader(const GpxReader&) = delete;
    GpxReader& operator=(const GpxReader&) = delete;

    // Parses what read gives to its end; false once refused.
    bool parse(const ReadBytes& read) {
        for (;;) {
            void* buffer = XML_GetBuffer(parser, kReadBuffer);
            if (!buffer) return refuse(0, "is too large to read");
            const std::size_t got = read(static_cast<char*>(buffer), kReadBuffer);
            // A read of 0 bytes is passed on as the final, empty piece: only then can expat report
            // a document that ends with elements still open.
            if (XML_ParseBuffer(parser, static_cast<int>(got), got == 0) != XML_STATUS_OK) {
                // When a handler has refused, expat fails here merely because it was stopped; the
                // handler's own reason must stand.
                if (!refusal) refuse(XML_GetCurrentLineNumber(parser), XML_ErrorString(XML_GetErrorCode(parser)));
                return false;
            }
            if (got == 0) return true;
        }
    }

    PathTablesRead result() {
        // A refused file gives no tables, not even of the paths read before the fault.
        if (refusal) return {*refusal, {}};
        return tablesOf(paths);
    }

private:
    static void started(void* self, const XML_Char* element, const XML_Char** attributes) {
        static_cast<GpxReader*>(self)->start(localName(element), attributes);
    }
    static void ended(void* self, const XML_Char*) { static_cast<GpxReader*>(self)->end(); }
    static void text(void* self, const XML_Char* text, int length) {
        GpxReader& reader = *static_cast<GpxReader*>(self);
        // Expat may hand over one element's text in several pieces, so they are appended, and the
        // cap applies to their sum: with 1000 bytes collected, a piece of 100 adds only 24.
        if (reader.collecting && reader.collected.size() < kLongestElementText) {
            reader.collected.append(text, std::min<std::size_t>(static_cast<std::size_t>(length),
                                                                kLongestElementText - reader.collected.size()));
        }
    }

    std::size_t line() const { return XML_GetCurrentLineNumber(parser); }

    bool refuse(std::size_t at, const std::string& why) {
        // The first reason is kept; a line of 0 leaves the line out of the message.
        if (!refusal) refusal = name + ": " + (at ? "line " + std::to_string(at) + ": " : std::string()) + why;
        // XML_FALSE makes the stop final, not a pause, so the parse call under way returns an
        // error and the loop in parse() ends.
        XML_StopParser(parser, XML_FALSE);
        return false;
    }

    Element parent() const { return open.empty() ? Element::other : open.back(); }

    void start(std::string_view element, const XML_Char** attributes) {
        // Expat may still deliver a few calls after it is stopped, such as the end of an empty
        // element, so both handlers check for a refusal first.
        if (refusal) return;
        Element kind = Element::other;
        if (open.empty()) {
            if (element != "gpx") {
                refuse(line(), "not a GPX file: its root element is <" + std::string(element.substr(0, 64)) + ">");
                return;
            }
            kind = Element::gpx;
        } else if ((element == "trk" || element == "rte") && parent() == Element::gpx) {
            kind = element == "trk" ? Element::track : Element::route;
            beginPath(kind == Element::route);
        } else if (element == "trkseg" && parent() == Element::track) {
            // The parent must match exactly: a trkpt directly under a trk, or inside an unknown
            // element, is left as other and its contents go unread.
            kind = Element::segment;
        } else if ((element == "trkpt" && parent() == Element::segment) ||
                   (element == "rtept" && parent() == Element::route)) {
            kind = Element::point;
            // If this refuses, no point is added, though the element is still pushed below; the
            // check at the top of end() keeps that element from being used.
            beginPoint(element, attributes);
        } else if (element == "name" && (parent() == Element::track || parent() == Element::route)) {
            kind = Element::name;
        } else if ((element == "ele" || element == "time") && parent() == Element::point) {
            kind = element == "ele" ? Element::height : Element::time;
        }
        collecting = kind == Element::name || kind == Element::height || kind == Element::time;
        // Cleared at each opening tag, so the indentation and text between elements never reach a
        // value.
        collected.clear();
        // Unknown elements are pushed too, because end() pops one entry for each closing tag and
        // the stack must stay level.
        open.push_back(kind);
    }

    void end() {
        if (refusal || open.empty()) return;
        const Element kind = open.back();
        open.pop_back();
        collecting = false;
        if (kind == Element::name) {
            // A name is recognised only directly under a track or route, so the last path is the
            // one it belongs to. A second name in the same path replaces the first.
            paths.back().name = collected;
            paths.back().named = true;
        } else if (kind == Element::height) {
            const std::optional<double> height = numberIn(collected);
            if (!height || std::fabs(*height) > kHighestHeight) {
                refuse(line(), "the point's <ele> is not a number of metres");
                return;
            }
            // An ele or time is recognised only inside a point, and that point was added at its
            // opening tag, so the last point exists and is the right one.
            paths.back().points.back().height = *height;
        } else if (kind == Element::time) {
            const std::optional<double> time = readIsoDateTime(collected);
            if (!time) {
                refuse(line(), "the point's <time> is not an ISO 8601 date-time");
                return;
            }
            paths.back().points.back().time = *time;
        } else if (kind == Element::point) {
            endPoint();
        }
    }

    void beginPath(bool route) {
        Path path;
        path.route = route;
        // Tracks and routes are counted apart, each from 1.
        path.order = route ? ++routes : ++tracks;
        paths.push_back(std::move(path));
    }

    void beginPoint(std::string_view element, const XML_Char** attributes) {
        std::optional<double> latitude, longitude;
        // Expat gives the attributes as name and value by turns, ended by a null name, hence the
        // steps of two.
        for (const XML_Char** attribute = attributes; attribute[0]; attribute += 2) {
            if (std::strcmp(attribute[0], "lat") == 0) latitude = numberIn(attribute[1]);
            if (std::strcmp(attribute[0], "lon") == 0) longitude = numberIn(attribute[1]);
        }
        if (!latitude || !longitude || !isGeographic(*latitude, *longitude)) {
            refuse(line(), "the <" + std::string(element) + "> has no lat and lon in degrees");
            return;
        }
        Point point;
        point.latitude = *latitude;
        point.longitude = *longitude;
        point.line = line();
        // Added at the opening tag, so that the child elements which follow have a point to fill
        // in.
        paths.back().points.push_back(point);
    }

    void endPoint() {
        const std::vector<Point>& points = paths.back().points;
        if (points.size() < 2) return;
        const Point& last = points.back();
        const Point& before = points[points.size() - 2];
        // Runs once the point's time has been read. Equal times pass. A pair where either has no
        // time is not compared, which loses nothing: a path with such a point gets no times at
        // all.
        if (last.time && before.time && *last.time < *before.time) {
            refuse(last.line, "the point's <time> goes back before the point above");
        }
    }

    PathTablesRead tablesOf(std::vector<Path>& read) const;

    std::string name;
    XML_Parser parser;
    std::optional<std::string> refusal;
    std::vector<Element> open;
    bool collecting = false;
    std::string collected;
    std::vector<Path> paths;
    std::size_t tracks = 0, routes = 0;
};

// A point without a height takes the one before it, or the first given; none given: 0.
void fillHeights(std::vector<Point>& points) {
    // With heights none, 5, none, 7, none, the first given is 5 and the path becomes 5, 5, 5, 7,
    // 7.
    const auto given = std::find_if(points.begin(), points.end(), [](const Point& p) { return !std::isnan(p.height); });
    double height = given == points.end() ? 0.0 : given->height;
    for (Point& point : points) {
        if (std::isnan(point.height)) {
            point.height = height;
        } else {
            height = point.height;
        }
    }
}

std::vector<std::string> idsOf(const std::vector<Path>& paths) {
    std::vector<std::string> ids;
    std::set<std::string> taken;
    for (const Path& path : paths) {
        // An unnamed path gets an empty id here and so falls to the numbered one, as does a name
        // that an earlier path holds.
        std::string id = path.named ? pathIdFrom(path.name) : std::string();
        if (!isPathId(id) || taken.count(id)) {
            id = (path.route ? "route-" : "track-") + std::to_string(path.order);
        }
        // A name may read as another path's made-up id.
        while (taken.count(id)) id += "_";
        // Recorded after the last change, so later paths see the final id. A first track named
        // "track-2" keeps it, and an unnamed second track then becomes "track-2_".
        taken.insert(id);
        ids.push_back(id);
    }
    return ids;
}

PathTablesRead GpxReader::tablesOf(std::vector<Path>& read) const {
    // Must come first: the code below takes the first point of a path without asking whether there
    // is one. The caller's list itself is changed, both here and by the height filling.
    read.erase(std::remove_if(read.begin(), read.end(), [](const Path& path) { return path.points.empty(); }),
               read.end());
    if (read.empty()) return {name + ": holds no track or route with points", {}};
    if (read.size() > kMostLongFormPaths) {
        return {name + ": holds more than " + std::to_string(kMostLongFormPaths) + " tracks and routes", {}};
    }
    // Before the origin is taken: a first point with no height still holds NaN, which would spread
    // to the up coordinates of the whole file.
    for (Path& path : read) fillHeights(path.points);
    const Point& first = read.front().points.front();
    const EastNorthUp origin(first.latitude, first.longitude, first.height);
    const auto timed = [](const Path& path) {
        return std::all_of(path.points.begin(), path.points.end(), [](const Point& p) { return p.time.has_value(); });
    };
    // Stays infinite when no path is fully timed, and is then never subtracted from anything.
    double startTime = INFINITY;
    for (const Path& path : read) {
        // The first time of a path is its earliest, since endPoint() refuses times that go back.
        // With paths starting at 100 and 130 seconds, the second path's times begin at 30.
        if (timed(path)) startTime = std::min(startTime, *path.points.front().time);
    }
    const std::vector<std::string> ids = idsOf(read);
    PathTablesRead result;
    for (std::size_t at = 0; at < read.size(); ++at) {
        PathTable table;
        const std::vector<Point>& points = read[at].points;
        table.rows.reserve(points.size());
        for (const Point& point : points) {
            const std::array<double, 3> metres = origin.of(point.latitude, point.longitude, point.height);
            // The first number of a row is its place in the path, from 1.
            table.rows.push_back({static_cast<double>(table.rows.size() + 1), metres[0], metres[1], metres[2]});
        }
        takeMaximaOfRows(table);
        // Times are given for all points or for none, so that they match the rows one to one.
        if (timed(read[at])) {
            table.times.reserve(points.size());
            for (const Point& point : points) table.times.push_back(*point.time - startTime);
        }
        result.tables.emplace_back(ids[at], std::move(table));
    }
    startTogether(result.tables);
    return result;
}

PathTablesRead readGpx(const ReadBytes& read, const std::string& name) {
    GpxReader reader(name);
    // The returned flag is not needed: parse() records a refusal whenever it fails, and result()
    // looks there.
    reader.parse(read);
    return reader.result();
}

}  // namespace

bool looksLikeXml(const char* bytes, std::size_t size) {
    std::string_view head(bytes, size);
    // A substr from 0 gives what there is when fewer bytes are held, so a short or empty sample is
    // simply not a match.
    if (head.substr(0, 3) == "\xef\xbb\xbf") head.remove_prefix(3);
    while (!head.empty() &&
           (head.front() == ' ' || head.front() == '\t' || head.front() == '\r' || head.front() == '\n')) {
        head.remove_prefix(1);
    }
    return head.substr(0, 5) == "<?xml" || head.substr(0, 4) == "<gpx";
}

PathTablesRead readGpxFrom(int fd, const std::string& name, ParseProgress* progress) {
    return readNamedFile(fd, name, progress, [&name](const ReadBytes& read) { return readGpx(read, name); });
}

PathTablesRead readGpxText(const std::string& text, const std::string& name) {
    const ReadBytes read = bytesOfText(text);
    return readGpx(read, name);
}
