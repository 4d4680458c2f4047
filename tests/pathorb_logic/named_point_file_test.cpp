// Named point files through the one reader: what a real file means is read so or
// refused naming its line (decimal commas, junk after a number, non-finite and huge
// values, overlong fields and lines, every line end form, files that are not regular or
// change while read), and a split read gives what one thread gives, refusals included.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <random>
#include <string>
#include <vector>

#include "loading/namedPointFile.h"
#include "temp_dir.h"

namespace {

NamedLoadResult readNamed(const std::string& path, unsigned threads = 0,
                          std::size_t chunkBytes = kDefaultParseChunkBytes, int timeColumn = 0) {
    NamedReadOptions options;
    options.threads = threads;
    options.chunkBytes = chunkBytes;
    options.columns.timeColumn = timeColumn;
    return readNamedPointFile(path, options);
}

struct ReadCase {
    const char* name;
    std::string content;
    std::vector<PointRow> rows;
    int skipped;
};

const ReadCase kRead[] = {
    {"decimal commas with semicolons", "x;y;z\n3,5;2,5;1,5\n-0,25;1;2\n", {{1, 3.5, 2.5, 1.5}, {2, -0.25, 1, 2}}, 1},
    {"CR line ends alone", "1,2,3\r4,5,6\r7,8,9", {{1, 1, 2, 3}, {2, 4, 5, 6}, {3, 7, 8, 9}}, 0},
    {"LF, CRLF and CR mixed", "x,y,z\r\n1,2,3\n4,5,6\r7,8,9\r\n", {{1, 1, 2, 3}, {2, 4, 5, 6}, {3, 7, 8, 9}}, 1},
    {"CR blank lines", "1,2,3\r\r\r4,5,6\r", {{1, 1, 2, 3}, {2, 4, 5, 6}}, 2},
    {"blanks around fields and blank fields", " 1 , 2 , 3\n4, ,5\n", {{1, 1, 2, 3}, {2, 4, 5, 3}}, 0},
    {"plus signs, exponents, long digits",
     "+1.5e2,-2E-1,0.1000000000000000055511151231257827\n",
     {{1, 150, -0.2, 0.1}},
     0},
    {"fields after the last read are not looked at", "1,2,3,label\n", {{1, 1, 2, 3}}, 0},
};

TEST(NamedPointFile, ReadsTheNumbersTheFileMeans) {
    TempDir dir;
    for (const ReadCase& c : kRead) {
        SCOPED_TRACE(c.name);
        dir.write("points", c.content);
        const NamedLoadResult result = readNamed(dir.file("points"));
        ASSERT_TRUE(result.loaded) << result.failure;
        EXPECT_EQ(result.table.rows, c.rows);
        EXPECT_EQ(result.linesSkipped, c.skipped);
    }
}

struct RefusedCase {
    const char* name;
    std::string content;
    std::string failure;  // after "<path>: "
};

// A literal's bytes, NULs included.
template <std::size_t N>
std::string bytes(const char (&literal)[N]) {
    return std::string(literal, N - 1);
}

const std::string kLongLine = "1,2,3" + std::string(kLongestNamedLine, ' ') + "\n";

const RefusedCase kRefused[] = {
    {"junk after a number", "1,2,3\n1.5abc,2,3\n", "line 2: \"1.5abc,2,3\" holds a field that is not a number"},
    {"spaces in a tab-separated field", "1 2\t3\t4\n",
     "line 1: \"1 2\\x093\\x094\" holds a field that is not a number"},
    {"an exponent without digits", "1,2,3,4\n1.5e\n", "line 2: \"1.5e\" holds a field that is not a number"},
    {"two decimal points", "1;2;3\n1,2,3;4;5\n", "line 2: \"1,2,3;4;5\" holds a field that is not a number"},
    {"nan", "1,2,3\nnan,1,2\n", "line 2: \"nan,1,2\" holds a value that is not finite"},
    {"inf", "1,-inf,2\n", "line 1: \"1,-inf,2\" holds a value that is not finite"},
    {"out of range", "1,2,1e300\n", "line 1: \"1,2,1e300\" holds a number out of range"},
    {"beyond the double", "1,2,1e400\n", "line 1: \"1,2,1e400\" holds a number out of range"},
    {"a megabyte of digits", "1,2," + std::string(1000000, '7') + "\n",
     "line 1: \"1,2," + std::string(36, '7') + "...\" holds a field that is too long"},
    {"a line longer than the cap", kLongLine, "line 1 is longer than 1048576 bytes"},
    {"a long line after a header", "x,y,z\n\n" + kLongLine, "line 3 is longer than 1048576 bytes"},
    {"NUL and binary bytes quoted escaped", bytes("1,2,3\n1,\0002,\"3\xff\n"),
     "line 2: \"1,\\x002,\\\"3\\xff\" holds a field that is not a number"},
    {"UTF-16 text",
     bytes("\xff\xfe"
           "1\0,\0"
           "2\0\n\0"),
     "holds UTF-16 text (a \"Unicode text\" export): save it as UTF-8 (\"CSV UTF-8\") and load it again"},
    {"a line number past CR line ends", "1,2,3\r\r4,5,6\rx\r", "line 4: \"x\" holds a field that is not a number"},
    {"only a header", "x,y,z\r\n", "holds no row"},
};

TEST(NamedPointFile, RefusesWhatItCannotReadNamingTheLine) {
    TempDir dir;
    for (const RefusedCase& c : kRefused) {
        SCOPED_TRACE(c.name);
        dir.write("bad.csv", c.content);
        for (unsigned threads : {1u, 2u}) {
            const NamedLoadResult result = readNamed(dir.file("bad.csv"), threads, 7);
            EXPECT_FALSE(result.loaded);
            EXPECT_EQ(result.failure, dir.file("bad.csv") + ": " + c.failure);
            EXPECT_TRUE(result.table.rows.empty());
        }
    }
}

// Devices and FIFOs are refused at once: a FIFO without a writer does not hold the load.
TEST(NamedPointFile, ReadsRegularFilesOnly) {
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    // Sparse: the size is there at once, and is refused before a byte is read.
    dir.write("huge.csv", "");
    ASSERT_EQ(::truncate(dir.file("huge.csv").c_str(), static_cast<off_t>(kLargestNamedFile + 1)), 0);
    const std::pair<std::string, std::string> cases[] = {
        {dir.file("huge.csv"), "is larger than 4294967296 bytes, the most a point file may hold"},
        {"/dev/zero", "is not a regular file"},
        {dir.file("fifo"), "is not a regular file"},
        {dir.file(""), "cannot be read: Is a directory"},
    };
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(path);
        auto result = std::async(std::launch::async, [&path = path] { return readNamed(path); });
        ASSERT_EQ(result.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        EXPECT_EQ(result.get().failure, path + ": " + reason);
    }
}

// A file cut short or rewritten between the count of its lines and their parse is refused,
// on one thread as on several.
TEST(NamedPointFile, FileChangedWhileReadIsRefused) {
    TempDir dir;
    std::string content;
    for (int line = 0; line < 500; ++line) content += "1.5;2.5;3.5\n";
    for (unsigned threads : {1u, 2u}) {
        for (const std::string& replacement : {content.substr(0, 1000), content + content}) {
            dir.write("points.csv", content);
            ParseSettings settings;
            settings.threads = threads;
            settings.chunkBytes = 4096;
            settings.dialect.anyLineEnd = true;
            settings.dialect.wholeNumbers = true;
            settings.dialect.separator = ';';
            settings.betweenPasses = [&] { dir.write("points.csv", replacement); };
            ParsedPointFile parsed;
            EXPECT_EQ(parsePointFile(dir.file("points.csv").c_str(), settings, parsed), ParseOutcome::changedWhileRead);
        }
    }
}

bool sameBits(const void* a, const void* b, std::size_t bytes) { return bytes == 0 || std::memcmp(a, b, bytes) == 0; }

void expectSame(const NamedLoadResult& split, const NamedLoadResult& reference) {
    ASSERT_EQ(split.loaded, reference.loaded);
    ASSERT_EQ(split.failure, reference.failure);
    const ParsedPointFile& a = split.table;
    const ParsedPointFile& b = reference.table;
    ASSERT_EQ(a.rows.size(), b.rows.size());
    ASSERT_TRUE(sameBits(a.rows.data(), b.rows.data(), a.rows.size() * sizeof(PointRow)));
    ASSERT_EQ(a.times.size(), b.times.size());
    ASSERT_TRUE(sameBits(a.times.data(), b.times.data(), a.times.size() * sizeof(double)));
    const double aMaxima[] = {a.maxX, a.maxY, a.maxZ};
    const double bMaxima[] = {b.maxX, b.maxY, b.maxZ};
    ASSERT_TRUE(sameBits(aMaxima, bMaxima, sizeof aMaxima));
    ASSERT_EQ(split.linesSkipped, reference.linesSkipped);
    ASSERT_EQ(a.timeFault.has_value(), b.timeFault.has_value());
    if (a.timeFault) {
        ASSERT_EQ(a.timeFault->line, b.timeFault->line);
    }
}

// Generated files of the characters that matter to the named rules, read whole on one
// thread and split after nearly every line on two and three.
TEST(NamedPointFile, SplitReadMatchesOneThread) {
    std::mt19937 random(20261216);
    const std::string alphabets[] = {"0123456789,,,\n\n\r\r .-", "0123456789;;;,\n\r\t .-e", "0123456789  \t\n\r\r.-x"};
    TempDir dir;
    for (int file = 0; file < 150; ++file) {
        const std::string& alphabet = alphabets[file % 3];
        std::string content(std::uniform_int_distribution<std::size_t>(0, 160)(random), ' ');
        for (char& c : content)
            c = alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(random)];
        if (file % 4 == 0) content = "x,y,z,t\n" + content;
        dir.write("points.csv", content);
        SCOPED_TRACE("file \"" + content + "\"");
        const int timeColumn = file % 5;
        const NamedLoadResult reference = readNamed(dir.file("points.csv"), 1, kDefaultParseChunkBytes, timeColumn);
        for (unsigned threads : {2u, 3u}) {
            for (std::size_t chunkBytes : {1, 3, 8, 17}) {
                expectSame(readNamed(dir.file("points.csv"), threads, chunkBytes, timeColumn), reference);
            }
        }
    }
}

// Lines of named files: mostly three short decimals, as the readers' shortcuts take
// them, among blank lines, blanks around fields, times, long lines and now and then a
// field that is refused.
std::string generatedNamedLine(std::mt19937& random, int line) {
    static const char* const kOdd[] = {
        "",       "   ",    "\t",   " 1.5 , 2,3",   "1e3,2,3",        "+2,1,1",
        "1,2,3,", ",1,2,3", "1,,2", "00012.50,1,2", "12345678.5,1,1", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18"};
    switch (random() % 12) {
        case 0:
            return kOdd[random() % (sizeof kOdd / sizeof kOdd[0])];
        case 1:
            return "1,2,3," + std::to_string(line) + ".5";  // a time
        case 2:
            return "0." + std::string(66, '0') + "5,2,3";  // longer than the count's shortcut looks
        default:
            break;
    }
    std::string text;
    for (int field = 0; field < 3; ++field) {
        if (field != 0) text += ',';
        if (random() % 2) text += '-';
        text += std::to_string(random() % 1000) + "." + std::to_string(random() % 1000000);
    }
    return text;
}

// The shortcuts against the full rules alone: the same lines with CR LF ends, which no
// shortcut takes, read the same on one thread, refusals and times included.
TEST(NamedPointFile, PlainLinesReadAsTheFullRulesReadThem) {
    std::mt19937 random(20261219);
    TempDir dir;
    for (int file = 0; file < 24; ++file) {
        std::string content = file % 3 == 0 ? "x,y,z,t\n" : "";
        for (int line = 0; line < 300; ++line) content += generatedNamedLine(random, line) + "\n";
        if (file % 4 == 1) content.insert(content.size() / 2, "1,2,bad\n");
        std::string crlf;
        for (char c : content) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        for (int timeColumn : {0, 4}) {
            SCOPED_TRACE("file " + std::to_string(file) + ", time column " + std::to_string(timeColumn));
            dir.write("points.csv", crlf);
            const NamedLoadResult reference = readNamed(dir.file("points.csv"), 1, kDefaultParseChunkBytes, timeColumn);
            dir.write("points.csv", content);
            for (unsigned threads : {1u, 2u}) {
                for (std::size_t chunkBytes : {std::size_t{100}, kDefaultParseChunkBytes}) {
                    expectSame(readNamed(dir.file("points.csv"), threads, chunkBytes, timeColumn), reference);
                }
            }
        }
    }
}

// Times are kept when any line reaches the time column, however its fields are separated,
// and take no room otherwise.
TEST(NamedPointFile, TimesWhereALineReachesTheTimeColumn) {
    TempDir dir;
    const std::pair<std::string, std::vector<double>> cases[] = {
        {"1,2,3\n4,5,6\n", {}},    {"1,2,3\n4, ,5,,6, 7\n", {0, 7}},   {"1 2 3\n\n4   5 6 7\n", {0, 7}},
        {"1\t2\t3\t0.5\n", {0.5}}, {"1;2;3;0,5\n4;5;6\n", {0.5, 0.5}},
    };
    for (const auto& [content, times] : cases) {
        SCOPED_TRACE(content);
        dir.write("points.csv", content);
        for (unsigned threads : {1u, 2u}) {
            const NamedLoadResult result = readNamed(dir.file("points.csv"), threads, 3, 4);
            ASSERT_TRUE(result.loaded) << result.failure;
            EXPECT_EQ(result.table.times, times);
        }
    }
}

// The first time that goes back is found across chunk boundaries, by its line.
TEST(NamedPointFile, TimeFaultNamesItsLineInASplitRead) {
    TempDir dir;
    dir.write("points.csv", "x,y,z,t\n1,1,1,0\n\n2,2,2\n3,3,3,1\r4,4,4,0.5\n5,5,5,2\n");
    for (std::size_t chunkBytes : {1, 5, 1000}) {
        const NamedLoadResult result = readNamed(dir.file("points.csv"), 2, chunkBytes, 4);
        ASSERT_TRUE(result.loaded) << result.failure;
        EXPECT_EQ(result.table.times, (std::vector<double>{0, 0, 1, 0.5, 2}));
        ASSERT_TRUE(result.table.timeFault);
        EXPECT_EQ(result.table.timeFault->line, 6u);
    }
}

}  // namespace
