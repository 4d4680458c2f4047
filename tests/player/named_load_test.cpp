// The named load: what real files hold (byte-order mark, header, CRLF, separators,
// blank lines), the same numbers as the point file's loader for a point file, and a
// refusal naming the file and the first bad line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "loading/backgroundLoads.h"
#include "loading/namedPointFile.h"
#include "pointTable.h"
#include "state.h"
#include "temp_dir.h"

namespace {

// The content goes to the file byte for byte. The first member of an expected row is its number
// counted from 1, then come the three coordinates. The skipped count takes the header and the
// blank lines together: the CRLF case has one header and two blank lines, so 3.
struct NamedCase {
    const char* name;
    std::string content;
    std::vector<PointRow> rows;
    int skipped;
};

const NamedCase kReadable[] = {
    {"plain point file", "1,2,3\n4,5,6\n", {{1, 1, 2, 3}, {2, 4, 5, 6}}, 0},
    {"byte-order mark and header", "\xEF\xBB\xBFx,y,z\n1,2,3\n", {{1, 1, 2, 3}}, 1},
    {"header naming columns with digits in them", "x1,y1,z1\n1,2,3\n", {{1, 1, 2, 3}}, 1},
    {"CRLF, blank lines skipped and counted", "x,y,z\r\n\r\n1,2,3\r\n\r\n4,5,6\r\n", {{1, 1, 2, 3}, {2, 4, 5, 6}}, 3},
    {"tab separated", "1.5\t2\t3\n4\t5\t6", {{1, 1.5, 2, 3}, {2, 4, 5, 6}}, 0},
    {"semicolon separated with decimal points", "x;y;z\n1.5;-2;3e1\n", {{1, 1.5, -2, 30}}, 1},
    {"whitespace separated, runs of blanks", "  1   2    3\n4 5 6\n", {{1, 1, 2, 3}, {2, 4, 5, 6}}, 0},
    {"separator from the first data line, not the header", "x y z\n1;2;3\n", {{1, 1, 2, 3}}, 1},
    {"short line keeps the previous coordinates", "1,2,3\n5\n", {{1, 1, 2, 3}, {2, 5, 2, 3}}, 0},
    {"fields after the third ignored", "1,2,3,4,x\n", {{1, 1, 2, 3}}, 0},
};

TEST(NamedPointFile, ReadsWhatRealFilesHold) {
    TempDir dir;
    for (const NamedCase& c : kReadable) {
        SCOPED_TRACE(c.name);
        // The name has no extension and is written anew for each case, so the separator can come
        // from the content alone.
        dir.write("points", c.content);
        const NamedLoadResult result = readNamedPointFile(dir.file("points"));
        ASSERT_TRUE(result.loaded) << result.failure;
        EXPECT_EQ(result.table.rows, c.rows);
        EXPECT_EQ(result.linesSkipped, c.skipped);
    }
}

TEST(NamedPointFile, SameNumbersAsThePointFileLoader) {
    TempDir dir;
    // Written to be awkward for a parser: leading blanks, exponents, a sign before a bare point,
    // an empty field between two commas and a line of one field.
    const std::string content = " 2.5 ,7,1e2\n-0.25e1,8,1.5\n+.5,-1e-300,1e18\n9,,-3\n-5\n";
    dir.write("points.csv", content);
    VisualizerState core;
    ASSERT_TRUE(loadPointTable(core, dir.file("points.csv").c_str()));
    // Read and put in place as the loader does a file named on the command line.
    BackgroundLoads loads;
    VisualizerState installed;
    const LoadReport named = loads.loadNamedNow(installed, dir.file("points.csv"), nullptr);
    ASSERT_TRUE(named.loaded) << named.failure;
    // Exact equality, not nearness: both loaders must round a text such as -1e-300 to the same
    // double. No expected numbers are written here, so a change to one loader has to be made in
    // the other too.
    EXPECT_EQ(installed.pointTable, core.pointTable);
    EXPECT_EQ(installed.rowCount, core.rowCount);
    EXPECT_EQ(installed.maxX, core.maxX);
    EXPECT_EQ(installed.maxY, core.maxY);
    EXPECT_EQ(installed.maxZ, core.maxZ);
}

TEST(NamedPointFile, RefusesNamingTheFileAndTheFirstBadLine) {
    TempDir dir;
    struct Refused {
        const char* name;
        std::string content;
        std::string failure;  // after "<path>: "
    };
    const Refused cases[] = {
        {"a word among numbers", "1,2,3\n4,abc,6\n7,x,9\n", "line 2: \"4,abc,6\" holds a field that is not a number"},
        {"a number with a unit", "1.5m,2,3\n", "line 1: \"1.5m,2,3\" holds a field that is not a number"},
        {"only a header", "x,y,z\n", "holds no row"},
        {"nothing", "", "holds no row"},
        {"only blank lines", "\n  \n\r\n", "holds no row"},
        {"a second header-like line", "a,b,c\nd,e,f\n", "line 2: \"d,e,f\" holds a field that is not a number"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("bad.csv", c.content);
        const NamedLoadResult result = readNamedPointFile(dir.file("bad.csv"));
        EXPECT_FALSE(result.loaded);
        EXPECT_EQ(result.failure, dir.file("bad.csv") + ": " + c.failure);
        EXPECT_TRUE(result.table.rows.empty());
    }
    // The text after "cannot be opened" is the system's own wording for a file that does not
    // exist.
    const NamedLoadResult missing = readNamedPointFile(dir.file("missing.csv"));
    EXPECT_EQ(missing.failure, dir.file("missing.csv") + ": cannot be opened: No such file or directory");
}

}  // namespace
