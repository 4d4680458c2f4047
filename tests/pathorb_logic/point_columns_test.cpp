// The columns of named point files as users have them: chosen by the header's names
// (any case, prefixes and units, a capture export's first marker, an index column before
// them), by the user's names, or by position around a time column; the columns chosen
// said for a file with a header; rows of units skipped; columns not chosen not read; and
// refusals that name the line and the column. Each shape is read on one thread and split.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "loading/namedPointFile.h"
#include "temp_dir.h"

namespace {

// A gap row (state.h): the row number, no point.
PointRow gap(double row) {
    PointRow point{row, 0, 0, 0};
    // The mark comes from state.h's own function, so expected gaps are written as isGapCoordinate
    // knows them and not as a NaN chosen here.
    makeGapRow(point);
    return point;
}

// Rows as their bits: a gap's NaNs equal only themselves.
std::vector<std::string> bitsOf(const std::vector<PointRow>& rows) {
    // Rows become text because NaN is not equal to NaN: compared as numbers, two tables with the
    // same gap would differ.
    std::vector<std::string> bits;
    for (const PointRow& row : rows) {
        std::string text;
        // A gap in row 2 reads "2.000000 gap gap gap ". std::to_string keeps six decimals, so
        // coordinates that differ only beyond the sixth compare as equal.
        for (double value : row) text += isGapCoordinate(value) ? std::string("gap ") : std::to_string(value) + " ";
        bits.push_back(text);
    }
    return bits;
}

// One small file, the options it is read with, and the table and messages the load must give. The
// aggregate is filled by position, so a new field belongs at the end, with a default.
struct Shape {
    const char* name;
    std::string content;
    std::string columns;  // --columns
    // Counted from 1: in "x,y,z,when" a 4 picks "when".
    int timeColumn;       // --time-column; 0: not given
    // The first value of each row is its count among the data rows from 1, whatever index the file
    // holds: pandas' index 0 and 1 still give rows 1 and 2.
    std::vector<PointRow> rows;
    // In seconds whatever the file's unit, one for each row with gaps included; empty when the
    // file has no time.
    std::vector<double> times;
    // Empty for a file without a header, which has no names to say.
    std::string chosen;  // the columns the load says it read
    // The header counts too, and so do blank lines: a header, a row of units and an empty line
    // make 3.
    int skipped;
    // Last and with a default, so that entries without a unit can leave it out.
    std::string timeUnit = "";  // --time-unit
};

// Two short lines show how a header changes the reading. Without one, "5" after "1,2,3,4" keeps
// the line before's other values and gives {2, 5, 2, 3} at time 4; under the header "x;y;z" the
// line "4;5" is a gap. Units scale to seconds: 20 under "Time [msec]" is 0.02. Zones are taken off
// before date-times are compared: 13:00:01+01:00 is 12:00:01Z, one second after the first line's
// 12:00:00Z, and 11:00:02-0100 is 12:00:02Z, two seconds after it.
const Shape kShapes[] = {
    {"the time first",
     "t,x,y,z\n0,1,2,3\n0.5,4,5,6\n",
     "",
     0,
     {{1, 1, 2, 3}, {2, 4, 5, 6}},
     {0, 0.5},
     "x=x,y=y,z=z,t=t",
     1},
    {"a drone log's units in brackets",
     "Time [msec],x [m],y [m],z [m]\n0,1,2,3\n20,4,5,6\n",
     "",
     0,
     {{1, 1, 2, 3}, {2, 4, 5, 6}},
     {0, 0.02},
     "x=x [m],y=y [m],z=z [m],t=Time [msec]",
     1},
    {"pandas' index column", ",x,y,z\n0,1,2,3\n1,4,5,6\n", "", 0, {{1, 1, 2, 3}, {2, 4, 5, 6}}, {}, "x=x,y=y,z=z", 1},
    {"a wide capture export: its first marker",
     "Frame,Time,LASI:X,LASI:Y,LASI:Z,RASI:X,RASI:Y,RASI:Z\n1,0.00,10,20,30,40,50,60\n2,0.01,11,21,31,41,51,61\n",
     "",
     0,
     {{1, 10, 20, 30}, {2, 11, 21, 31}},
     {0, 0.01},
     "x=LASI:X,y=LASI:Y,z=LASI:Z,t=Time",
     1},
    {"a row of units under the header",
     "Frame,Time,LASI:X,LASI:Y,LASI:Z\n,s,mm,mm,mm\n\n1,0,1,2,3\n",
     "",
     0,
     {{1, 1, 2, 3}},
     {0},
     "x=LASI:X,y=LASI:Y,z=LASI:Z,t=Time",
     3},
    {"a text column after x, y and z",
     "x,y,z,label\n1,2,3,start\n4,5,6,end\n",
     "",
     0,
     {{1, 1, 2, 3}, {2, 4, 5, 6}},
     {},
     "x=x,y=y,z=z",
     1},
    {"a value column is no time",
     "x,y,z,speed\n1,2,3,9\n4,5,6,1\n",
     "",
     0,
     {{1, 1, 2, 3}, {2, 4, 5, 6}},
     {},
     "x=x,y=y,z=z",
     1},
    {"prefixes, upper case and decimal commas",
     "POS_X;POS_Y;POS_Z;timestamp\n1,5;2;3;10\n",
     "",
     0,
     {{1, 1.5, 2, 3}},
     {10},
     "x=POS_X,y=POS_Y,z=POS_Z,t=timestamp",
     1},
    {"dotted names in another order",
     "position.z,position.x,position.y\n3,1,2\n",
     "",
     0,
     {{1, 1, 2, 3}},
     {},
     "x=position.x,y=position.y,z=position.z",
     1},
    {"tabs and quoted names",
     "\"X [m]\"\t\"Y [m]\"\t\"Z [m]\"\n1\t2\t3\n",
     "",
     0,
     {{1, 1, 2, 3}},
     {},
     "x=X [m],y=Y [m],z=Z [m]",
     1},
    {"the user's names",
     "stamp,up,north,east\n0,3,2,1\n1,6,5,4\n",
     "x=east,y=north,z=up,t=stamp",
     0,
     {{1, 1, 2, 3}, {2, 4, 5, 6}},
     {0, 1},
     "x=east,y=north,z=up,t=stamp",
     1},
    {"a user's name beside names found",
     "x,y,z,height\n1,2,3,9\n",
     "z=height",
     0,
     {{1, 1, 2, 9}},
     {},
     "x=x,y=y,z=height",
     1},
    {"the time column given, no time named",
     "x,y,z,when\n1,2,3,7\n",
     "",
     4,
     {{1, 1, 2, 3}},
     {7},
     "x=x,y=y,z=z,t=when",
     1},
    {"no header, the time first", "0,1,2,3\n1,4,5,6\n", "", 1, {{1, 1, 2, 3}, {2, 4, 5, 6}}, {0, 1}, "", 0},
    {"no header, the time in the middle", "1,0,2,3\n", "", 2, {{1, 1, 2, 3}}, {0}, "", 0},
    {"no header, as before", "1,2,3,4\n5\n", "", 0, {{1, 1, 2, 3}, {2, 5, 2, 3}}, {4, 4}, "", 0},
    {"a header of other names, by position", "a,b,c,d\n1,2,3,4\n", "", 0, {{1, 1, 2, 3}}, {4}, "x=a,y=b,z=c,t=d", 1},
    {"a header split by its own separator", "x y z\n1;2;3\n", "", 0, {{1, 1, 2, 3}}, {}, "x=x,y=y,z=z", 1},
    // Times as they come: units by name or by option, ISO 8601 date-times from the first.
    {"nanoseconds by the name",
     "timestamp_ns;x;y;z\n1000000000;1;2;3\n1500000000;4;5;6\n",
     "",
     0,
     {{1, 1, 2, 3}, {2, 4, 5, 6}},
     {1, 1.5},
     "x=x,y=y,z=z,t=timestamp_ns",
     1},
    {"nanoseconds since the epoch",
     "x,y,z,timestamp_ns\n1,2,3,1767225600000000000\n4,5,6,1767225600500000000\n",
     "",
     0,
     {{1, 1, 2, 3}, {2, 4, 5, 6}},
     {1767225600, 1767225600.5},
     "x=x,y=y,z=z,t=timestamp_ns",
     1},
    {"microseconds in parentheses",
     "t (us),x,y,z\n250,1,2,3\n",
     "",
     0,
     {{1, 1, 2, 3}},
     {0.00025},
     "x=x,y=y,z=z,t=t (us)",
     1},
    {"milliseconds by option",
     "t,x,y,z\n0,1,2,3\n1500,4,5,6\n",
     "",
     0,
     {{1, 1, 2, 3}, {2, 4, 5, 6}},
     {0, 1.5},
     "x=x,y=y,z=z,t=t",
     1,
     "ms"},
    {"the option over the name",
     "time_ms,x,y,z\n2,1,2,3\n",
     "",
     0,
     {{1, 1, 2, 3}},
     {2},
     "x=x,y=y,z=z,t=time_ms",
     1,
     "s"},
    {"ISO 8601 date-times with zones",
     "time,x,y,z\n2026-03-01T12:00:00Z,1,2,3\n2026-03-01 12:00:00.250z,4,5,6\n"
     "2026-03-01T13:00:01+01:00,7,8,9\n2026-03-01T11:00:02-0100,1,1,1\n",
     "",
     0,
     {{1, 1, 2, 3}, {2, 4, 5, 6}, {3, 7, 8, 9}, {4, 1, 1, 1}},
     {0, 0.25, 1, 2},
     "x=x,y=y,z=z,t=time",
     1},
    {"ISO 8601 without a header",
     "1,2,3,2026-12-31T23:59:59.5Z\n4,5,6,2027-01-01T00:00:00.5Z\n",
     "",
     0,
     {{1, 1, 2, 3}, {2, 4, 5, 6}},
     {0, 1},
     "",
     0},
    // Gaps: an empty field, pandas' NaN, a word, a line short of z; the columns stay put.
    {"an empty field is a gap",
     "x,y,z\n1,2,3\n2,,200\n4,5,6\n",
     "",
     0,
     {{1, 1, 2, 3}, gap(2), {3, 4, 5, 6}},
     {},
     "x=x,y=y,z=z",
     1},
    {"pandas' NaN with its index and times",
     ",t,x,y,z\n0,0,,,\n1,0.5,1,2,3\n2,1,nan,5,6\n",
     "",
     0,
     {gap(1), {2, 1, 2, 3}, gap(3)},
     {0, 0.5, 1},
     "x=x,y=y,z=z,t=t",
     1},
    {"a word and a short line",
     "x;y;z\n1;2;3\n1;n/a;3\n4;5\n7;8;9\n",
     "",
     0,
     {{1, 1, 2, 3}, gap(2), gap(3), {4, 7, 8, 9}},
     {},
     "x=x,y=y,z=z",
     1},
    {"a gap first: the maxima pass it by",
     "x,y,z\n,,\n-1,-2,-3\n",
     "",
     0,
     {gap(1), {2, -1, -2, -3}},
     {},
     "x=x,y=y,z=z",
     1},
};

// Turns a case's plain values into the loader's options, so that the tables can spell them as a
// user would on the command line.
NamedLoadResult read(const std::string& path, const std::string& columns, int timeColumn, unsigned threads,
                     std::size_t chunkBytes, const std::string& timeUnit = "") {
    NamedReadOptions options;
    options.columns = ColumnRequest{};
    options.columns.timeUnit = timeUnit;
    // std::get throws when the parser refuses the text, so a slip in a case's columns fails the
    // test instead of reading the file without names.
    if (!columns.empty()) options.columns.names = std::get<ColumnNames>(parseColumnNames(columns));
    // The number and its flag are set together; 0 leaves both at their defaults, so a column the
    // user gave stays distinct from the default.
    if (timeColumn != 0) {
        options.columns.timeColumn = timeColumn;
        options.columns.timeColumnGiven = true;
    }
    options.threads = threads;
    // A size of a few bytes cuts even these tiny files into several chunks; at the default size
    // they would fit in one.
    options.chunkBytes = chunkBytes;
    return readNamedPointFile(path, options);
}

TEST(PointColumns, ReadsEachShapeAsMeant) {
    TempDir dir;
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(shape.name);
        // The same name serves each shape, so the file has to be written before either read of it.
        dir.write("points.csv", shape.content);
        // Once whole on one thread, then on two with chunks of 5 bytes. A line such as "0,1,2,3"
        // is longer than that, so cuts fall inside lines and the result must still be the same.
        for (const auto& [threads, chunkBytes] :
             {std::pair<unsigned, std::size_t>{1, kDefaultParseChunkBytes}, {2, 5}}) {
            const NamedLoadResult result =
                read(dir.file("points.csv"), shape.columns, shape.timeColumn, threads, chunkBytes, shape.timeUnit);
            // A failed load has no table worth comparing; the assertion ends the test here and
            // prints the loader's reason.
            ASSERT_TRUE(result.loaded) << result.failure;
            EXPECT_EQ(bitsOf(result.table.rows), bitsOf(shape.rows));
            // The sizes must agree before the loop below indexes both lists.
            ASSERT_EQ(result.table.times.size(), shape.times.size());
            // Scaled times need not be exact in binary, as 250 microseconds read as 0.00025, hence
            // a tolerance of a nanosecond.
            for (std::size_t row = 0; row < shape.times.size(); ++row)
                EXPECT_NEAR(result.table.times[row], shape.times[row], 1e-9) << "row " << row;
            EXPECT_EQ(result.columns, shape.chosen);
            EXPECT_EQ(result.linesSkipped, shape.skipped);
        }
    }
}

// A named path keeps the header's other columns that hold numbers (an empty field NaN)
// as value columns; a column with text is left out, and the main path reads none of them.
TEST(PointColumns, OtherNumberColumnsAreValueColumns) {
    TempDir dir;
    // Time and the first marker's three columns are taken for the path, and "label" holds text,
    // which leaves Frame, RASI:X and Speed. The second row's Speed is empty.
    dir.write("values.csv", "Frame,Time,LASI:X,LASI:Y,LASI:Z,label,RASI:X,Speed\n1,0,1,2,3,a,7,0.5\n2,1,4,5,6,b,8,\n");
    for (const bool keep : {true, false}) {
        for (unsigned threads : {1u, 2u}) {
            SCOPED_TRACE(std::string(keep ? "kept" : "not kept") + ", threads " + std::to_string(threads));
            NamedReadOptions options;
            options.columns = ColumnRequest{};
            options.columns.keepValueColumns = keep;
            options.threads = threads;
            // Shorter than either data line, so with two threads the value columns too are put
            // together from pieces.
            options.chunkBytes = 7;
            const NamedLoadResult result = readNamedPointFile(dir.file("values.csv"), options);
            ASSERT_TRUE(result.loaded) << result.failure;
            // These rows hold no gap, so they can be compared directly without bitsOf.
            EXPECT_EQ(result.table.rows, (std::vector<PointRow>{{1, 1, 2, 3}, {2, 4, 5, 6}}));
            if (!keep) {
                EXPECT_TRUE(result.table.columns.empty());
                continue;
            }
            const std::vector<ValueColumn>& columns = result.table.columns;
            // Asserted, since the checks below index three columns. They come in the header's
            // order.
            ASSERT_EQ(columns.size(), 3u);
            // Value columns carry their names in lower case: "Frame" becomes "frame", "RASI:X"
            // becomes "rasi:x".
            EXPECT_EQ(columns[0].name, "frame");
            EXPECT_EQ(columns[0].values, (std::vector<float>{1, 2}));
            EXPECT_EQ(columns[1].name, "rasi:x");
            EXPECT_EQ(columns[1].values, (std::vector<float>{7, 8}));
            EXPECT_EQ(columns[2].name, "speed");
            // The empty field still takes its place, so value n belongs to row n. The two are
            // checked one by one because a list holding NaN would not equal even its own copy.
            ASSERT_EQ(columns[2].values.size(), 2u);
            EXPECT_EQ(columns[2].values[0], 0.5f);
            EXPECT_TRUE(std::isnan(columns[2].values[1]));
        }
    }
}

// A file that must not load, the names asked for with it, and the exact words of the refusal.
struct Refusal {
    const char* name;
    std::string content;
    std::string columns;
    std::string failure;  // after "<path>: "
};

const Refusal kRefusals[] = {
    {"a name the header lacks", "x,y,z\n1,2,3\n", "x=east", "the header names no column \"east\" (x=east)"},
    {"names without a header", "1,2,3\n", "t=stamp", "the file has no header to name its columns (t=stamp)"},
    {"a number out of range in a column read", "x,y,z,label\n1,2,3,a\n1,1e300,3,b\n", "",
     "line 3: \"1,1e300,3,b\" holds a number out of range in column 2 (\"y\")"},
    {"an empty time", "t,x,y,z\n0,1,2,3\n,1,2,3\n", "", "line 3: \",1,2,3\" holds nothing in column 1 (\"t\")"},
    {"a date-time among date-times that is none",
     "x,y,z,time\n1,2,3,2026-03-01T12:00:00Z\n1,2,3,2026-02-30T12:00:00Z\n", "",
     "line 3: \"1,2,3,2026-02-30T12:00:00Z\" holds a time that is not an ISO 8601 date-time in column 4 (\"time\")"},
    {"a time that is no number", "t,x,y,z\n0,1,2,3\nsoon,1,2,3\n", "",
     "line 3: \"soon,1,2,3\" holds a field that is not a number in column 1 (\"t\")"},
    {"x and y without z", "x,y,w\n1,2,3\n", "",
     "the header names no z column (z, or a name ending in it as pos_z or z [m]; --columns names one)"},
    {"axes of different names", "pos_x,pos_y,z\n1,2,3\n", "",
     "the header's x, y and z columns do not share a name (as pos_x, pos_y, pos_z)"},
    {"the time named as an axis", "a,b,c\n1,2,3\n", "x=a,y=b,z=c,t=c", "column 3 cannot be both z and the time"},
};

TEST(PointColumns, RefusesNamingTheLineAndTheColumn) {
    TempDir dir;
    for (const Refusal& refusal : kRefusals) {
        SCOPED_TRACE(refusal.name);
        dir.write("bad.csv", refusal.content);
        for (unsigned threads : {1u, 2u}) {
            // With chunks of 3 bytes the faulty line lies many chunks into the file, so its number
            // holds only if the lines of the chunks before it are counted.
            const NamedLoadResult result = read(dir.file("bad.csv"), refusal.columns, 0, threads, 3);
            EXPECT_FALSE(result.loaded);
            // The whole message is compared, path included, so any change to the loader's wording
            // must be made in the table above as well.
            EXPECT_EQ(result.failure, dir.file("bad.csv") + ": " + refusal.failure);
        }
    }
}

// The loader's rule over the rows that are points: the first one's value, then every
// larger one; no gap counts, and a table of gaps alone has maxima 0.
TEST(PointColumns, MaximaPassGapsBy) {
    TempDir dir;
    // In the first case the points are (-1, -2, -3) and (-4, -9, -1), which gives -1, -2 and -1. A
    // maximum that began at 0 would stay there, as all values are negative. "-5,," and "nan,1,1"
    // are gaps as whole rows: the 1s of the latter do not count, so the second case stays at 0.
    const std::pair<std::string, std::array<double, 3>> cases[] = {
        {"x,y,z\n,,\n-1,-2,-3\n-5,,\n-4,-9,-1\n", {-1, -2, -1}},
        {"x,y,z\n,,\nnan,1,1\n", {0, 0, 0}},
    };
    for (const auto& [content, maxima] : cases) {
        SCOPED_TRACE(content);
        dir.write("gaps.csv", content);
        for (unsigned threads : {1u, 2u}) {
            // Chunks of 4 bytes can leave one with gaps alone; if it brought a 0 into the joined
            // maxima, that would beat the true -1.
            const NamedLoadResult result = read(dir.file("gaps.csv"), "", 0, threads, 4);
            ASSERT_TRUE(result.loaded) << result.failure;
            EXPECT_EQ((std::array<double, 3>{result.table.maxX, result.table.maxY, result.table.maxZ}), maxima);
        }
    }
}

// Without a zone a date-time is the machine's local time, by its zone's rules: across the
// change to summer time an hour of the clock is no hour.
TEST(PointColumns, DateTimesWithoutAZoneAreLocalTime) {
    const char* const before = std::getenv("TZ");
    // Copied before setenv, which may invalidate the pointer from getenv; afterwards the pointer
    // is only tested for null, to choose between restoring and unsetting.
    const std::string kept = before ? before : "";
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
    TempDir dir;
    // 01:59:59 at +01:00 is 00:59:59Z and 03:00:00 at +02:00 is 01:00:00Z, one second apart. Taken
    // as plain clock readings they would be 3601 seconds apart.
    dir.write("local.csv", "time,x,y,z\n2026-03-29T01:59:59,1,2,3\n2026-03-29T03:00:00,4,5,6\n");
    // The load has to happen while TZ is changed, for the zone belongs to the whole process.
    const NamedLoadResult result = read(dir.file("local.csv"), "", 0, 1, kDefaultParseChunkBytes);
    if (before) {
        ::setenv("TZ", kept.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
    // Checked only after the zone is put back: a failed ASSERT returns at once and would leave the
    // later tests in Berlin's time.
    ASSERT_TRUE(result.loaded) << result.failure;
    EXPECT_EQ(result.table.times, (std::vector<double>{0, 1}));
}

// GeographicLib's own tool: each "lat lon height" as local east, north, up metres around
// the origin given.
std::vector<std::array<double, 3>> cartConvert(const std::array<double, 3>& origin,
                                               const std::vector<std::array<double, 3>>& points) {
    TempDir dir;
    std::string input;
    for (const auto& point : points)
        input += std::to_string(point[0]) + " " + std::to_string(point[1]) + " " + std::to_string(point[2]) + "\n";
    dir.write("in.txt", input);
    char command[512];
    std::snprintf(command, sizeof command, "CartConvert -p 9 -l %.9f %.9f %.9f < %s", origin[0], origin[1], origin[2],
                  dir.file("in.txt").c_str());
    // Stays empty when the tool cannot be run: popen still starts a shell, which then prints no
    // numbers to read. The caller tells this by the count.
    std::vector<std::array<double, 3>> placed;
    if (FILE* pipe = ::popen(command, "r")) {
        std::array<double, 3> point{};
        while (std::fscanf(pipe, "%lf %lf %lf", &point[0], &point[1], &point[2]) == 3) placed.push_back(point);
        ::pclose(pipe);
    }
    return placed;
}

// Latitude, longitude and height columns are placed in local east-north-up metres around
// the first point, as GeographicLib's CartConvert places them, to a millimetre; gaps stay.
TEST(PointColumns, LatitudeAndLongitudeInLocalMetres) {
    // The first point is the origin and lands on (0, 0, 0). Two lie near it, one of them with a
    // negative height, and the last is on the other side of the earth, where a flat approximation
    // would be far off.
    const std::vector<std::array<double, 3>> points = {
        {52.5, 13.4, 34}, {52.5009, 13.4012, 40.5}, {52.49, 13.38, -3}, {-33.9, 151.2, 10}};
    TempDir dir;
    std::string content = "time,GPS Lat [deg],lon,ele\n";
    for (std::size_t row = 0; row < points.size(); ++row) {
        content += std::to_string(row) + "," + std::to_string(points[row][0]) + "," + std::to_string(points[row][1]) +
                   "," + std::to_string(points[row][2]) + "\n";
        // A line without a latitude after the second point becomes the gap at index 2. Its time,
        // 1.5, lies between its neighbours' 1 and 2, so the times still rise.
        if (row == 1) content += "1.5,,13.4,34\n";
    }
    dir.write("track.csv", content);
    const NamedLoadResult result = read(dir.file("track.csv"), "", 0, 2, 16);
    ASSERT_TRUE(result.loaded) << result.failure;
    EXPECT_EQ(result.columns, "lat=GPS Lat [deg],lon=lon,alt=ele,t=time");
    const std::vector<std::array<double, 3>> expected = cartConvert(points[0], points);
    // Without the tool there is nothing to compare with, so the test fails here and does not pass
    // unchecked.
    ASSERT_EQ(expected.size(), points.size()) << "CartConvert (geographiclib-tools) ran";
    // A copy, because the gap is taken out below and the result is const.
    std::vector<PointRow> rows = result.table.rows;
    ASSERT_EQ(rows.size(), points.size() + 1);
    EXPECT_TRUE(isGapRow(rows[2]));
    // With the gap gone, rows[n] stands beside expected[n] again.
    rows.erase(rows.begin() + 2);
    std::array<double, 3> maxima{};
    for (std::size_t row = 0; row < points.size(); ++row) {
        for (std::size_t axis = 0; axis < 3; ++axis) {
            // Element 0 of a row is its number, so the axes begin at 1.
            EXPECT_NEAR(rows[row][axis + 1], expected[row][axis], 1e-3) << "row " << row << " axis " << axis;
            // Taken from the loaded rows and not from CartConvert's, so the maxima can be compared
            // exactly below; the millimetre of tolerance applies only to the places.
            maxima[axis] = row == 0 ? rows[row][axis + 1] : std::max(maxima[axis], rows[row][axis + 1]);
        }
    }
    EXPECT_EQ((std::array<double, 3>{result.table.maxX, result.table.maxY, result.table.maxZ}), maxima);
    dir.write("bad.csv", "lat,lon,alt\n52,13,0\n91,13,0\n");
    EXPECT_EQ(read(dir.file("bad.csv"), "", 0, 1, kDefaultParseChunkBytes).failure,
              dir.file("bad.csv") + ": row 2: latitude 91 and longitude 13 are no place on the earth");
    // Latitude and longitude alone are refused; no height of 0 is assumed.
    dir.write("flat.csv", "lat,lon\n52,13\n");
    EXPECT_EQ(read(dir.file("flat.csv"), "", 0, 1, kDefaultParseChunkBytes).failure,
              dir.file("flat.csv") +
                  ": the header names latitude and longitude but no height column (alt, ele, elevation, altitude)");
}

// A time that goes back leaves the table loadable (played by rows) but not at its times;
// the fault names its line and, with a header, its column.
TEST(PointColumns, ATimeGoingBackNamesItsLineAndColumn) {
    TempDir dir;
    // The first reason gives the times in the file's own unit, 250 and 500, not in seconds; the
    // second, for date-times, gives no values.
    const std::pair<std::string, std::string> cases[] = {
        {"x,y,z,Time [ms]\n1,2,3,0\n\n4,5,6,500\n7,8,9,250\n",
         "time 250 goes back from 500 in column 4 (\"Time [ms]\")"},
        {"time,x,y,z\n2026-03-01T12:00:01Z,1,2,3\n2026-03-01T12:00:00Z,1,2,3\n",
         "the date-time goes back from the line before's in column 1 (\"time\")"},
    };
    for (const auto& [content, reason] : cases) {
        SCOPED_TRACE(content);
        dir.write("back.csv", content);
        const NamedLoadResult result = read(dir.file("back.csv"), "", 0, 2, 6);
        ASSERT_TRUE(result.loaded) << result.failure;
        // Must hold before the fault is dereferenced below.
        ASSERT_TRUE(result.table.timeFault);
        EXPECT_EQ(result.table.timeFault->line, content[0] == 'x' ? 5u : 3u);
        EXPECT_EQ(result.table.timeFault->reason, reason);
    }
}

TEST(PointColumns, NamesAsTheOptionTakesThem) {
    // The axis may be in upper case and spaces around either part are dropped, while the column's
    // name keeps its case and inner space, as "Time [s]" shows.
    const auto parsed = parseColumnNames(" X = east , t=Time [s]");
    ASSERT_TRUE(std::holds_alternative<ColumnNames>(parsed));
    EXPECT_EQ(std::get<ColumnNames>(parsed).text(), "x=east,t=Time [s]");
    // Empty text is accepted and names no column.
    EXPECT_FALSE(std::get<ColumnNames>(parseColumnNames("")).any());
    // In turn: no "=", an axis that is not known, an empty name, and one axis named twice. Each
    // gets the same answer, the text that explains the form.
    for (const char* bad : {"east", "w=east", "x=", "x=a,x=b"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(std::get<std::string>(parseColumnNames(bad)), kColumnNamesForm);
    }
}

}  // namespace
