// GPS tracks read from GPX as GPS devices and gpsbabel write them: tracks and routes as
// paths, positions as east-north-up metres checked against GeographicLib's own CartConvert
// tool, times as seconds of the file, and the refusals naming their line.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "isoDateTime.h"
#include "paths/gpxFile.h"

namespace {

// Positions are checked by sending the same fixes down two roads: trackPoints() turns them into
// GPX for the reader, cartConvert() passes them to an outside tool, and the metres must agree. The
// other GPX tests use short hand-written texts whose ids, heights, times or messages can be worked
// out by eye. The date-time test at the end calls the parser directly, under a time zone it sets
// itself.
struct Fix {
    double latitude, longitude, height;
};

// What CartConvert makes of fixes around an origin: {east, north, up} each.
std::vector<std::array<double, 3>> cartConvert(const Fix& origin, const std::vector<Fix>& fixes) {
    const std::string input = ::testing::TempDir() + "fixes.txt";
    {
        // The inner block closes the stream before the command starts. Without it, lines still in
        // the buffer could be missing from what the tool reads.
        std::ofstream out(input);
        // The default of six digits would turn -122.3321 into -122.332, several metres away.
        out.precision(12);
        for (const Fix& fix : fixes) out << fix.latitude << ' ' << fix.longitude << ' ' << fix.height << '\n';
    }
    std::ostringstream command;
    command.precision(12);
    // -l sets the origin of the local east-north-up frame, and -p 6 asks for far more digits than
    // the millimetre compared later.
    command << "CartConvert -p 6 -l " << origin.latitude << ' ' << origin.longitude << ' ' << origin.height << " < "
            << input;
    std::vector<std::array<double, 3>> metres;
    FILE* output = ::popen(command.str().c_str(), "r");
    if (!output) return metres;
    // The loop below ends at the first output that is not three numbers, so an error text adds no
    // point.
    std::array<double, 3> point{};
    while (std::fscanf(output, "%lf %lf %lf", &point[0], &point[1], &point[2]) == 3) metres.push_back(point);
    ::pclose(output);
    return metres;
}

// Writes fixes from up to but not including to. The index is also the last digit of the seconds,
// so point 5 is taken at 10:00:05 and indexes must stay below 10.
std::string trackPoints(const std::vector<Fix>& fixes, std::size_t from, std::size_t to, const char* element) {
    std::ostringstream text;
    // The same precision as in cartConvert(), so both sides start from equal numbers.
    text.precision(12);
    for (std::size_t at = from; at < to; ++at) {
        text << "<" << element << " lat=\"" << fixes[at].latitude << "\" lon=\"" << fixes[at].longitude << "\"><ele>"
             << fixes[at].height << "</ele><time>2026-07-01T10:00:0" << at << "Z</time></" << element << ">\n";
    }
    return text.str();
}

TEST(Gpx, TracksAndRoutesArePathsInEastNorthUpMetresAroundTheFirstPoint) {
    // A walk over a few hundred metres and a hill, far from the equator and the meridian.
    const std::vector<Fix> fixes = {{47.6062, -122.3321, 56.0}, {47.6071, -122.3310, 61.5}, {47.6080, -122.3302, 70.25},
                                    {47.6090, -122.3290, 66.0}, {47.6101, -122.3275, 60.0}, {47.6002, -122.3400, 12.0}};
    // The waypoint at 0, 0 comes first to show that it neither becomes a path nor serves as the
    // origin. The name inside the extensions must not replace the track's own.
    const std::string gpx =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
        "<wpt lat=\"0\" lon=\"0\"><name>not a path</name></wpt>\n"
        "<trk><name>Morning walk</name>\n<trkseg>\n" +
        trackPoints(fixes, 0, 2, "trkpt") + "</trkseg>\n<trkseg>\n" + trackPoints(fixes, 2, 5, "trkpt") +
        "</trkseg>\n<extensions><name>not its name</name></extensions></trk>\n"
        "<rte>\n" +
        trackPoints(fixes, 5, 6, "rtept") + "</rte>\n</gpx>\n";
    const PathTablesRead read = readGpxText(gpx, "walk.gpx");
    ASSERT_EQ(read.failure, "");
    ASSERT_EQ(read.tables.size(), 2u);
    EXPECT_EQ(read.tables[0].first, "Morning_walk");
    // A route without a name gets an id from its kind and number.
    EXPECT_EQ(read.tables[1].first, "route-1");

    const std::vector<std::array<double, 3>> expected = cartConvert(fixes[0], fixes);
    ASSERT_EQ(expected.size(), fixes.size()) << "CartConvert (geographiclib-tools) gave no answer";
    const PathTable& walk = read.tables[0].second;
    ASSERT_EQ(walk.rows.size(), 5u) << "the two segments are one path";
    // The route's single point is appended to the track's five, which lines the rows up with the
    // six fixes. It also shows that the route shares the track's origin: measured from its own
    // first point it would be at 0, 0, 0.
    std::vector<PointRow> rows = walk.rows;
    rows.push_back(read.tables[1].second.rows.at(0));
    for (std::size_t at = 0; at < rows.size(); ++at) {
        for (std::size_t axis = 0; axis < 3; ++axis) {
            // Column 0 holds the row number, so east, north and up are columns 1 to 3.
            EXPECT_NEAR(rows[at][axis + 1], expected[at][axis], 0.001) << "point " << at << " axis " << axis;
        }
    }
    EXPECT_EQ(walk.rows[4][0], 5.0) << "rows are numbered from 1";
    // The maxima have no row-number column, so index 1 is north. The fifth point has the track's
    // highest latitude.
    EXPECT_NEAR(walk.maxima[1], expected[4][1], 0.001);
    // Seconds from the file's earliest time: the route's point was taken 5 s in.
    EXPECT_EQ(walk.times, (std::vector<double>{0, 1, 2, 3, 4}));
    EXPECT_EQ(read.tables[1].second.times, (std::vector<double>{5}));
}

TEST(Gpx, NamesHeightsAndTimesAsDevicesLeaveThem) {
    // gpsbabel's GPX 1.0 style: a namespace prefix, no heights on some points, no times on
    // one track, and names that are not ids or that repeat.
    const PathTablesRead read = readGpxText(
        "<gpx:gpx xmlns:gpx=\"http://www.topografix.com/GPX/1/0\" version=\"1.0\">"
        "<gpx:trk><gpx:name>run</gpx:name><gpx:trkseg>"
        "<gpx:trkpt lat=\"10\" lon=\"20\"><gpx:time>2026-07-01T12:00:00+02:00</gpx:time></gpx:trkpt>"
        "<gpx:trkpt lat=\"10.0001\" lon=\"20\"><gpx:ele>5</gpx:ele><gpx:time>2026-07-01T10:00:01.5Z</gpx:time>"
        "</gpx:trkpt>"
        "<gpx:trkpt lat=\"10.0002\" lon=\"20\"><gpx:time>2026-07-01T10:00:03Z</gpx:time></gpx:trkpt>"
        "</gpx:trkseg></gpx:trk>"
        "<gpx:trk><gpx:name>run</gpx:name><gpx:trkseg><gpx:trkpt lat=\"10\" lon=\"20\"/></gpx:trkseg></gpx:trk>"
        "<gpx:trk><gpx:trkseg/></gpx:trk>"
        "<gpx:trk><gpx:name>track-2</gpx:name><gpx:trkseg><gpx:trkpt lat=\"10\" lon=\"20.001\"/>"
        "</gpx:trkseg></gpx:trk>"
        "</gpx:gpx>",
        "gpsbabel.gpx");
    ASSERT_EQ(read.failure, "");
    ASSERT_EQ(read.tables.size(), 3u) << "a track without points is no path";
    // The second track is also called run and falls back to its position, track-2. The fourth
    // track bears that very name and becomes track-4, which shows that the empty third track still
    // counts in the numbering.
    EXPECT_EQ(read.tables[0].first, "run");
    EXPECT_EQ(read.tables[1].first, "track-2") << "a repeated name";
    EXPECT_EQ(read.tables[2].first, "track-4") << "a name another path's made-up id took";
    const PathTable& run = read.tables[0].second;
    // The first point takes the first height given, the last the one before it: the path
    // climbs no hill it did not climb.
    EXPECT_NEAR(run.rows[0][3], 0.0, 1e-6);
    // Had the missing height been read as 0, this point would stand 5 m above the first. The
    // tolerance leaves room for the curve of the earth, which drops a point 22 m away by about
    // 0.04 mm below the level plane.
    EXPECT_NEAR(run.rows[1][3], 0.0, 0.01);
    EXPECT_NEAR(run.rows[2][3], 0.0, 0.01);
    // 12:00:00+02:00 is 10:00:00Z, so the offset must be applied before the times are subtracted.
    EXPECT_EQ(run.times, (std::vector<double>{0, 1.5, 3}));
    EXPECT_TRUE(read.tables[1].second.times.empty()) << "a path without times";
}

TEST(Gpx, RefusesWhatItCannotReadNamingTheLine) {
    const std::string head = "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\">\n<trk><trkseg>\n";
    const std::string tail = "</trkseg></trk>\n</gpx>\n";
    const std::pair<std::string, std::string> cases[] = {
        {head + "<trkpt lat=\"1\" lon=\"2\">\n" + tail, "f: line 5: mismatched tag"},
        {"<?xml version=\"1.0\"?>\n<kml>\n</kml>\n", "f: line 2: not a GPX file: its root element is <kml>"},
        {head + "<trkpt lat=\"1\"/>\n" + tail, "f: line 4: the <trkpt> has no lat and lon in degrees"},
        {head + "<trkpt lat=\"91\" lon=\"2\"/>\n" + tail, "f: line 4: the <trkpt> has no lat and lon in degrees"},
        {head + "<trkpt lat=\"1\" lon=\"2\"><ele>high</ele></trkpt>\n" + tail,
         "f: line 4: the point's <ele> is not a number of metres"},
        {head + "<trkpt lat=\"1\" lon=\"2\"><time>yesterday</time></trkpt>\n" + tail,
         "f: line 4: the point's <time> is not an ISO 8601 date-time"},
        {head + "<trkpt lat=\"1\" lon=\"2\"><time>2026-01-01T00:00:05Z</time></trkpt>\n" +
             "<trkpt lat=\"1\" lon=\"2\"><time>2026-01-01T00:00:04Z</time></trkpt>\n" + tail,
         "f: line 5: the point's <time> goes back before the point above"},
        {"<gpx><wpt lat=\"1\" lon=\"2\"/></gpx>", "f: holds no track or route with points"},
        {"", "f: line 1: no element found"},
    };
    for (const auto& [text, failure] : cases) EXPECT_EQ(readGpxText(text, "f").failure, failure) << text;
}

TEST(Gpx, TellsXmlFromATable) {
    // A byte order mark and blank space may come before the first tag. An opening bracket is not
    // enough, as <html> shows.
    const std::pair<std::string, bool> cases[] = {
        {"<?xml version=\"1.0\"?><gpx/>", true},
        {"\xef\xbb\xbf\r\n  <gpx version=\"1.1\">", true},
        {"id,x,y,z\n", false},
        {"<html>", false},
        {"", false},
    };
    for (const auto& [head, xml] : cases) EXPECT_EQ(looksLikeXml(head.data(), head.size()), xml) << head;
}

TEST(IsoDateTime, ReadsTheFormsFilesWrite) {
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
    // Noon is Berlin's summer time, two hours ahead of UTC. The zone set above matters for the
    // form without an offset, which is read as local time.
    const double noon = 1782900000;  // 2026-07-01T10:00:00Z
    // Offsets are taken away from the clock time: 05:30 at -0430 is 10:00 UTC. The leap second
    // 23:59:60 equals the next midnight. Among the refusals, 2026 has no 29 February, seconds may
    // not be left out, and a decimal point needs digits after it.
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"2026-07-01T10:00:00Z", noon},
        {" 2026-07-01 10:00:00z ", noon},
        {"2026-07-01T12:00:00+02:00", noon},
        {"2026-07-01T05:30:00-0430", noon},
        {"2026-07-01T11:00:00+01", noon},
        {"2026-07-01T10:00:00.25Z", noon + 0.25},
        {"2026-07-01T10:00:00,125Z", noon + 0.125},
        {"2026-07-01T12:00:00", noon},  // local time: summer time in Berlin
        {"2016-12-31T23:59:60Z", 1483228800},
        {"2026-02-29T00:00:00Z", std::nullopt},
        {"2026-13-01T00:00:00Z", std::nullopt},
        {"2026-07-01T24:00:00Z", std::nullopt},
        {"2026-07-01T10:00Z", std::nullopt},
        {"2026-07-01T10:00:00.Z", std::nullopt},
        {"2026-07-01T10:00:00+25:00", std::nullopt},
        {"2026-07-01T10:00:00Z trailing", std::nullopt},
        {"1782900000", std::nullopt},
    };
    for (const auto& [text, seconds] : cases) {
        const std::optional<double> read = readIsoDateTime(text);
        // ASSERT, so that a refused text is not dereferenced below when a value was expected.
        ASSERT_EQ(read.has_value(), seconds.has_value()) << text;
        if (seconds) {
            EXPECT_DOUBLE_EQ(*read, *seconds) << text;
        }
    }
}

}  // namespace
