// Motion captures: C3D files written by the tests' own writer (c3d_writer.py, from the
// format's published description) in each processor's number format, integer and float:
// each marker a path, hidden frames as gaps, the residual as a value column, times from the
// frame rate; counts past a 16-bit header word; the refusals of files that lie about their
// counts or were cut short. And TRC files as capture software exports them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "paths/c3dFile.h"
#include "paths/trcFile.h"

namespace {

// The C3D tests run a Python script that writes a capture and, beside it, a plain-text account of
// the same frames; the capture then goes through the reader under test and the two are compared
// row by row. The path that written() returns links these steps, so it must run before readFile()
// and expectedOf(). File names are fixed per test, so a capture must be read before the next one
// of that name is written. Broken headers and TRC texts are built in memory and handed straight to
// the readers.
std::string writer() { return std::string(SOURCE_DIR) + "/tests/paths/c3d_writer.py"; }

// The capture the writer makes with these options, at path.
std::string written(const std::string& name, const std::string& options) {
    const std::string path = ::testing::TempDir() + name;
    // The shell splits the options at their spaces, so one string can carry several arguments.
    const std::string command = "python3 " + writer() + " " + path + " " + options;
    // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot stand in a
    // function that returns one. A failed command therefore marks the test failed but still yields
    // the path.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return path;
}

// The reader is given an open descriptor and a display name. Its messages begin with that name and
// not the path, so captures stored as long.c3d or bad.c3d are still expected to fail as
// "capture.c3d: ...".
PathTablesRead readFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0) << path;
    PathTablesRead read = readC3dFrom(fd, "capture.c3d");
    ::close(fd);
    return read;
}

// One frame of one marker. When gap is set the numbers keep their zeros, which mean nothing and
// must not be compared.
struct Expected {
    bool gap = false;
    double x = 0, y = 0, z = 0, residual = 0;
};

// The writer's own account of each point's frames: id -> the rows in order.
std::map<std::string, std::vector<Expected>> expectedOf(const std::string& path) {
    std::map<std::string, std::vector<Expected>> points;
    std::ifstream lines(path + ".expected");
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string id, first;
        int frame = 0;
        // The third field is taken as text because it is either the word gap or the x coordinate.
        // The frame number is read only to step past it: a row's place in the vector comes from
        // the order of the lines.
        fields >> id >> frame >> first;
        Expected row;
        if (first == "gap") {
            row.gap = true;
        } else {
            row.x = std::stod(first);
            fields >> row.y >> row.z >> row.residual;
        }
        points[id].push_back(row);
    }
    return points;
}

TEST(C3d, EveryNumberFormatGivesTheMarkersAsPathsWithGaps) {
    // Three processors, each with integers and with floats, make six captures.
    for (const std::string processor : {"intel", "dec", "mips"}) {
        for (const bool floats : {false, true}) {
            SCOPED_TRACE(processor + (floats ? " floats" : " integers"));
            const std::string path =
                written("capture.c3d", "--processor " + processor + (floats ? " --floats" : "") + " --frames 20");
            const PathTablesRead read = readFile(path);
            ASSERT_EQ(read.failure, "");
            // ASSERT, because the lines below index the tables and would run past the end of a
            // shorter list.
            ASSERT_EQ(read.tables.size(), 3u);
            EXPECT_EQ(read.tables[0].first, "LASI");
            EXPECT_EQ(read.tables[1].first, "R_ASI");
            EXPECT_EQ(read.tables[2].first, "point-3") << "a marker without a label";
            const auto expected = expectedOf(path);
            for (const auto& [id, table] : read.tables) {
                // at() throws for an id the writer did not list, so the account must use the
                // reader's ids, down to point-3 for the unlabelled marker.
                const std::vector<Expected>& rows = expected.at(id);
                ASSERT_EQ(table.rows.size(), rows.size()) << id;
                ASSERT_EQ(table.times.size(), rows.size());
                ASSERT_EQ(table.columns.size(), 1u);
                EXPECT_EQ(table.columns[0].name, "residual");
                for (std::size_t at = 0; at < rows.size(); ++at) {
                    // Column 0 is the frame number from 1. Hidden frames keep their rows, so the
                    // row at index 4 is frame 5 whether or not frames before it are gaps.
                    EXPECT_EQ(table.rows[at][0], static_cast<double>(at + 1));
                    // At 100 frames a second the first frame is at 0 s and the twentieth at 0.19
                    // s.
                    EXPECT_DOUBLE_EQ(table.times[at], static_cast<double>(at) / 100.0);
                    EXPECT_EQ(isGapRow(table.rows[at]), rows[at].gap) << id << " frame " << at + 1;
                    if (rows[at].gap) continue;
                    // Coordinates are stored as single-precision floats or scaled integers, which
                    // can round them, hence a tolerance instead of equality.
                    EXPECT_NEAR(table.rows[at][1], rows[at].x, 1e-4) << id << " frame " << at + 1;
                    EXPECT_NEAR(table.rows[at][2], rows[at].y, 1e-4);
                    EXPECT_NEAR(table.rows[at][3], rows[at].z, 1e-4);
                    EXPECT_NEAR(table.columns[0].values[at], rows[at].residual, 1e-4);
                }
            }
            // The maxima pass over the gaps.
            EXPECT_FALSE(std::isnan(read.tables[0].second.maxima[0]));
        }
    }
}

// Frames past what a 16-bit header word counts, read in pieces on several threads: the
// same rows as read from memory, and a read cancelled stops saying so.
TEST(C3d, FramesPastWhatAHeaderWordHolds) {
    // A 16-bit word counts to 65535 at most, so 200000 frames need their count from elsewhere in
    // the file.
    const std::string path = written("long.c3d", "--frames 200000");
    const PathTablesRead read = readFile(path);
    ASSERT_EQ(read.failure, "");
    EXPECT_EQ(read.tables[1].second.rows.size(), 200000u);
    EXPECT_DOUBLE_EQ(read.tables[1].second.times.back(), 199999 / 100.0);
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const PathTablesRead fromMemory = readC3dBytes(bytes, "capture.c3d");
    ASSERT_EQ(fromMemory.tables.size(), read.tables.size());
    for (std::size_t at = 0; at < read.tables.size(); ++at) {
        const PathTable& a = read.tables[at].second;
        const PathTable& b = fromMemory.tables[at].second;
        // Comparing bytes asks for identical bits, and it also works for NaN, which == calls
        // unequal to itself.
        EXPECT_EQ(std::memcmp(a.rows.data(), b.rows.data(), a.rows.size() * sizeof(PointRow)), 0) << at;
        EXPECT_EQ(a.columns[0].values, b.columns[0].values);
    }
    ParseProgress cancelled;
    // Set before the read starts, so the result does not hang on how fast the threads run.
    cancelled.cancel = true;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(readC3dFrom(fd, "capture.c3d", &cancelled).failure, "capture.c3d: load cancelled");
    ::close(fd);
}

TEST(C3d, RefusesFilesThatLieOrWereCutShort) {
    // Writer options, then the exact message. The count in brackets is the header's, not the
    // number of frames found: the cut file still says 20. 4000000000 fits an unsigned 32-bit count
    // but not a signed one.
    const std::pair<std::string, std::string> cases[] = {
        {"--frames 20 --lie-frames 5000", "capture.c3d: holds fewer frames than its header says (5000)"},
        {"--frames 20 --cut 9", "capture.c3d: holds fewer frames than its header says (20)"},
        {"--frames 20 --lie-frames 4000000000", "capture.c3d: holds fewer frames than its header says (4000000000)"},
        {"--frames 0", "capture.c3d: holds no frames"},
    };
    for (const auto& [options, failure] : cases) {
        EXPECT_EQ(readFile(written("bad.c3d", options)).failure, failure) << options;
    }
    // Two blocks of 512 bytes, header and parameters. The same bytes are changed step by step,
    // each change getting past one check to reach the next, so the order of these lines matters.
    std::string bytes(1024, '\0');
    bytes[0] = 2;
    EXPECT_EQ(readC3dBytes(bytes, "f").failure, "f: is not a C3D file");
    bytes[1] = 0x50;
    bytes[512 + 3] = 99;
    EXPECT_EQ(readC3dBytes(bytes, "f").failure, "f: names no processor type C3D knows (99)");
    bytes[512 + 3] = 84;
    bytes[512 + 4] = 40;  // a name longer than the block holds
    bytes[512 + 5] = 1;
    // Cut to 600 bytes, 88 of the parameter block are left and the read stops there. Whole, the
    // same bytes get through the parameters and are refused for lacking points.
    EXPECT_EQ(readC3dBytes(bytes.substr(0, 600), "f").failure, "f: ends before its parameters end");
    EXPECT_EQ(readC3dBytes(bytes, "f").failure, "f: holds no points");
}

TEST(C3d, TellsACaptureFromText) {
    // The P in "XPos" is byte 0x50, the second byte of a C3D file, so that byte alone must not
    // decide. The empty head has to be answered from its length.
    const std::pair<std::string, bool> cases[] = {
        {std::string("\x02\x50", 2), true}, {"XPos,YPos\n", false}, {"PathFileType\t4", false}, {"", false}};
    for (const auto& [head, c3d] : cases) {
        EXPECT_EQ(looksLikeC3d(reinterpret_cast<const unsigned char*>(head.data()), head.size()), c3d) << head;
    }
}

// OpenSim's layout: marker names each third column, tabs after the last, a blank line
// before the frames, a hidden marker's fields empty (and missing at the line's end).
const std::string kTrc =
    "PathFileType\t4\t(X/Y/Z)\twalk.trc\r\n"
    "DataRate\tCameraRate\tNumFrames\tNumMarkers\tUnits\tOrigDataRate\tOrigDataStartFrame\tOrigNumFrames\r\n"
    "60.00\t60.00\t3\t3\tmm\t60.00\t1\t3\r\n"
    "Frame#\tTime\tR.ASIS\t\t\tL ASIS\t\t\t\t\t\t\r\n"
    "\t\tX1\tY1\tZ1\tX2\tY2\tZ2\tX3\tY3\tZ3\r\n"
    "\r\n"
    "1\t0.000\t10.5\t20\t30\t-1\t-2\t-3\t7\t8\t9\r\n"
    "2\t0.017\t\t\t\t-1.5\t-2\t-3\t7\t8\t9\r\n"
    "3\t0.033\t11\t21\t31\t-2\t-2\t-3\r\n";

TEST(Trc, EachMarkerAPathWithItsGaps) {
    const PathTablesRead read = readTrcText(kTrc, "walk.trc");
    ASSERT_EQ(read.failure, "");
    ASSERT_EQ(read.tables.size(), 3u);
    EXPECT_EQ(read.tables[0].first, "R.ASIS");
    // The space in the label becomes an underscore, while the dot in R.ASIS stays.
    EXPECT_EQ(read.tables[1].first, "L_ASIS");
    // The third marker has columns but no name, so its id comes from its position.
    EXPECT_EQ(read.tables[2].first, "marker-3");
    const PathTable& first = read.tables[0].second;
    ASSERT_EQ(first.rows.size(), 3u);
    EXPECT_EQ(first.rows[0], (PointRow{1, 10.5, 20, 30}));
    EXPECT_TRUE(isGapRow(first.rows[1]));
    EXPECT_EQ(first.rows[2], (PointRow{3, 11, 21, 31}));
    // Times come from the Time column and not the rate: the second frame at 60 a second would be
    // at 0.01667, not 0.017.
    EXPECT_EQ(first.times, (std::vector<double>{0, 0.017, 0.033}));
    EXPECT_EQ(first.maxima, (std::array<double, 3>{11, 21, 31})) << "the gap counts for no maximum";
    EXPECT_TRUE(isGapRow(read.tables[2].second.rows[2])) << "fields missing at the line's end";
}

TEST(Trc, RefusesWhatItCannotReadNamingTheLine) {
    const std::string head =
        "PathFileType\t4\n"
        "DataRate\tNumFrames\tNumMarkers\n"
        "100\t2\t1\n"
        "Frame#\tTime\tM\n"
        "\t\tX1\tY1\tZ1\n";
    // Fields count from 1, so the x in "1, 0, 1, 2, x" is field 5. One empty coordinate of three
    // is refused, whereas three empty ones make a gap. Failures that concern the whole file, such
    // as too few frames, name no line at their start.
    const std::pair<std::string, std::string> cases[] = {
        {"Frame#\tTime\n", "f: line 1: not a TRC file's first line"},
        {"PathFileType\t4\nDataRate\n100\n", "f: line 3: names no NumMarkers and NumFrames of whole numbers"},
        {"PathFileType\t4\nNumFrames\tNumMarkers\n1\t2\nFrame#\tTime\tM\n",
         "f: line 4: names 1 markers where line 3 says 2"},
        {head + "1\t0\t1\t2\tx\n", "f: line 6: field 5 is not a number"},
        {head + "1\t0\t1\t\t3\n", "f: line 6: marker M has 1 of its fields empty"},
        {head + "1\t1\t1\t2\t3\n2\t0.5\t1\t2\t3\n", "f: line 7: the time goes back before the frame above"},
        {head + "1\t0\t1\t2\t3\n2\t1\t1\t2\t3\n3\t2\t1\t2\t3\n", "f: line 8: a frame past the 2 line 3 says"},
        {head + "1\t0\t1\t2\t3\n", "f: holds 1 frames where line 3 says 2"},
        {"PathFileType\t4\n", "f: ends before its five header lines end"},
        {"PathFileType\t4\nNumFrames\tNumMarkers\n0\t1\nFrame#\tTime\tM\n\n", "f: holds no frames"},
        {"PathFileType\t4\nNumFrames\tNumMarkers\n1\t0\nFrame#\tTime\n\n1\t0\n", "f: holds no markers"},
    };
    for (const auto& [text, failure] : cases) EXPECT_EQ(readTrcText(text, "f").failure, failure) << text;
}

}  // namespace
