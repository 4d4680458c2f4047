// The point file loader over small fixture files in a temporary folder.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "pointTable.h"
#include "state.h"
#include "temp_dir.h"

namespace {

// Loads small files into a visualizer state and compares the whole result: table, row count,
// maxima and the returned flag. Each case plays one or more loads against the same state, writing
// or removing the file before each, and only what remains after the last load is checked. A second
// test generates one large file whose expected rows follow from the line number.
constexpr const char* kFixtureName = "3dpoints.csv";
const double kInf = INFINITY;

struct LoadCase {
    const char* name;
    // The file's content before each load, in order; nullopt: no file at that load.
    std::vector<std::optional<std::string>> fileBeforeLoad;
    // Each row is the line's number, counted from 1, then x, y and z.
    std::vector<PointRow> rows;
    // One more than the number of rows once a file has been opened, so an empty file gives 1; it
    // stays 0 if no load ever succeeded.
    int rowCount;
    double maxX, maxY, maxZ;
    bool lastLoadOpened;
};

// Some values traced: after "9,8,7" the line "1,,3" drops its empty field, so 3 lands in y and z
// keeps 7. "-0.25e1x" stops at the x and gives -2.5, "0x1p3" is 8, "1e" is 1, ".e1" has no digits
// and gives 0, and "1e400" overflows to infinity.
const LoadCase kLoadCases[] = {
    {"two lines ended by a line feed", {"1,2,3\n4,5,6\n"}, {{1, 1, 2, 3}, {2, 4, 5, 6}}, 3, 4, 5, 6, true},
    {"two lines without the final line feed", {"1,2,3\n4,5,6"}, {{1, 1, 2, 3}, {2, 4, 5, 6}}, 3, 4, 5, 6, true},
    {"short line keeps the previous y and z", {"1,2,3\n5\n"}, {{1, 1, 2, 3}, {2, 5, 2, 3}}, 3, 5, 2, 3, true},
    {"a single short line leaves y and z at 0", {"7\n"}, {{1, 7, 0, 0}}, 2, 7, 0, 0, true},
    {"empty field dropped", {"9,8,7\n1,,3\n"}, {{1, 9, 8, 7}, {2, 1, 3, 7}}, 3, 9, 8, 7, true},
    {"blank line repeats the previous row",
     {"1,2,3\n\n4\n"},
     {{1, 1, 2, 3}, {2, 1, 2, 3}, {3, 4, 2, 3}},
     4,
     4,
     2,
     3,
     true},
    {"blanks, letters and an exponent as atof reads them",
     {" 2.5 ,abc,1e2\n"},
     {{1, 2.5, 0, 100}},
     2,
     2.5,
     0,
     100,
     true},
    {"longest numeric prefix, hex, inf, overflow",
     {"\t-0.25e1x,0x1p3,1.5.5\n+.5,-inf,1e400\n.e1,1e,-0\n"},
     {{1, -2.5, 8, 1.5}, {2, 0.5, -kInf, kInf}, {3, 0, 1, -0.0}},
     4,
     0.5,
     8,
     kInf,
     true},
    {"all x negative: the largest, not 0",
     {"-5,1,1\n-2,1,1\n-9,1,1\n"},
     {{1, -5, 1, 1}, {2, -2, 1, 1}, {3, -9, 1, 1}},
     4,
     -2,
     1,
     1,
     true},
    {"empty file: no rows", {""}, {}, 1, 0, 0, 0, true},
    {"CRLF reads like LF", {"1,2,3\r\n4,\r\n"}, {{1, 1, 2, 3}, {2, 4, 2, 3}}, 3, 4, 2, 3, true},
    {"CRLF without the final line end", {"1,2,3\r\n4,5,6"}, {{1, 1, 2, 3}, {2, 4, 5, 6}}, 3, 4, 5, 6, true},
    {"a CR at the end of the file ends the last line like CR LF",
     {"1,2,3\r\n5,\r"},
     {{1, 1, 2, 3}, {2, 5, 2, 3}},
     3,
     5,
     2,
     3,
     true},
    {"ten fields: those after the third ignored",
     {"1,2,3,4,5,6,7,8,9,10\n11,12,13,14,15,16,17,18,19,20\n"},
     {{1, 1, 2, 3}, {2, 11, 12, 13}},
     3,
     11,
     12,
     13,
     true},
    {"no file before any load: nothing changes", {std::nullopt}, {}, 0, 0, 0, 0, false},
    {"missing file leaves the earlier table",
     {"1,2,3\n4,5,6\n", std::nullopt},
     {{1, 1, 2, 3}, {2, 4, 5, 6}},
     3,
     4,
     5,
     6,
     false},
    {"loading twice replaces, not doubles",
     {"1,2,3\n4,5,6\n", "1,2,3\n4,5,6\n"},
     {{1, 1, 2, 3}, {2, 4, 5, 6}},
     3,
     4,
     5,
     6,
     true},
    {"reload after the file changed", {"1,2,3\n4,5,6\n7,8,9\n", "-1,-2,-3\n"}, {{1, -1, -2, -3}}, 2, -1, -2, -3, true},
};

// Exact comparison that also tells -0.0 from 0.0.
bool sameDouble(double a, double b) { return a == b && std::signbit(a) == std::signbit(b); }

TEST(LoadPointTable, FixtureFiles) {
    for (const LoadCase& c : kLoadCases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ASSERT_TRUE(dir.valid());
        // One state serves all loads of a case; a new one per load would hide rows left over from
        // the earlier file.
        VisualizerState state;
        bool opened = false;
        for (const std::optional<std::string>& content : c.fileBeforeLoad) {
            if (content) {
                dir.write(kFixtureName, *content);
            } else {
                // In the case without any file this runs on a name that was never written, so
                // removing an absent file must be harmless.
                dir.remove(kFixtureName);
            }
            opened = loadPointTable(state, dir.file(kFixtureName).c_str());
        }
        EXPECT_EQ(opened, c.lastLoadOpened);
        // Fatal, since the loop below indexes the loaded table by the expected row count.
        ASSERT_EQ(state.pointTable.size(), c.rows.size());
        for (std::size_t row = 0; row < c.rows.size(); ++row) {
            for (std::size_t column = 0; column < 4; ++column) {
                // A plain == would accept 0.0 where the case expects -0.0, and the predicate form
                // still prints both values.
                EXPECT_PRED2(sameDouble, state.pointTable[row][column], c.rows[row][column])
                    << "row " << row << ", column " << column;
            }
        }
        // The table costs at most 40 bytes a row, also after a longer table was replaced.
        EXPECT_LE(state.pointTable.capacity() * sizeof(PointRow), c.rows.size() * 40);
        EXPECT_EQ(state.rowCount, c.rowCount);
        EXPECT_EQ(state.maxX, c.maxX);
        EXPECT_EQ(state.maxY, c.maxY);
        EXPECT_EQ(state.maxZ, c.maxZ);
    }
}

// The file is read in large chunks: lines that straddle chunk borders, and a line longer
// than a chunk, must read like any other.
TEST(LoadPointTable, LinesAcrossReadChunks) {
    constexpr int kLines = 200000;            // several chunks of numbered lines
    constexpr int kLongLine = 150000;         // this line carries a run of blanks before its y
    const std::string kBlanks(3 << 20, ' ');  // longer than a chunk
    std::string content;
    for (int line = 1; line <= kLines; ++line) {
        // Halves and whole numbers of this size are exact in binary, so the rows can be compared
        // with == below.
        const std::string y = std::to_string(line) + ".5";
        content += std::to_string(line) + "," + (line == kLongLine ? kBlanks : "") + y + ",-" + std::to_string(line);
        // Every third line ends in CR LF, among them the long one, as 150000 is divisible by 3.
        content += line % 3 == 0 ? "\r\n" : "\n";
    }
    TempDir dir;
    ASSERT_TRUE(dir.valid());
    dir.write(kFixtureName, content);
    VisualizerState state;
    ASSERT_TRUE(loadPointTable(state, dir.file(kFixtureName).c_str()));

    ASSERT_EQ(state.pointTable.size(), static_cast<std::size_t>(kLines));
    // ASSERT stops at the first wrong line; one misplaced border could otherwise report thousands.
    for (int line = 1; line <= kLines; ++line) {
        const PointRow expected = {double(line), double(line), line + 0.5, -double(line)};
        ASSERT_EQ(state.pointTable[line - 1], expected) << "line " << line;
    }
    // Four doubles take 32 bytes, so 200000 rows may have room for 250000. Growth by doubling from
    // one row would reach 262144 and fail.
    EXPECT_LE(state.pointTable.capacity() * sizeof(PointRow), state.pointTable.size() * 40);
    EXPECT_EQ(state.rowCount, kLines + 1);
    EXPECT_EQ(state.maxX, kLines);
    EXPECT_EQ(state.maxY, kLines + 0.5);
    // The z values run from -1 down to -200000, so the maximum comes from the first line, while
    // those of x and y come from the last.
    EXPECT_EQ(state.maxZ, -1);
}

}  // namespace
