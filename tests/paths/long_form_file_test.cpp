// The long-form reader over what real files hold: open descriptors of any kind, byte-order
// marks, quoted fields, lines and files too large to hold, and bytes no refusal may
// repeat raw.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "paths/longFormFile.h"

namespace {

// A regular file in memory holding the given bytes, open for reading.
class MemoryFile {
public:
    explicit MemoryFile(const std::string& bytes) : fd(::memfd_create("long_form", MFD_CLOEXEC)) {
        std::size_t written = 0;
        while (fd >= 0 && written < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
            if (n <= 0) break;
            written += static_cast<std::size_t>(n);
        }
        complete = fd >= 0 && written == bytes.size();
    }
    ~MemoryFile() {
        if (fd >= 0) ::close(fd);
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    int get() const { return fd; }
    bool ready() const { return complete; }

private:
    int fd;
    bool complete = false;
};

TEST(LongFormFrom, ReadsTheOpenFileFromItsStartAndLeavesItOpen) {
    const MemoryFile file("id,x,y,z\na,1,2,3\nb,4,5,6\n");
    ASSERT_TRUE(file.ready());
    // A caller may have looked at the file's first bytes before handing it on.
    for (const off_t offset : {0, 5, 1000}) {
        ASSERT_EQ(::lseek(file.get(), offset, SEEK_SET), offset);
        const PathTablesRead read = readLongFormFrom(file.get(), "drones.csv");
        ASSERT_EQ(read.failure, "") << offset;
        ASSERT_EQ(read.tables.size(), 2u);
        EXPECT_EQ(read.tables[1].first, "b");
        EXPECT_EQ(read.tables[1].second.rows, (std::vector<PointRow>{{1, 4, 5, 6}}));
    }
    EXPECT_NE(::fcntl(file.get(), F_GETFD), -1) << "the reader closed the caller's descriptor";
}

TEST(LongFormFrom, CountsTheBytesReadAndStopsWhenCancelled) {
    const std::string text = "id,x,y,z\na,1,2,3\nb,4,5,6\n";
    const MemoryFile file(text);
    ASSERT_TRUE(file.ready());
    ParseProgress progress;
    EXPECT_EQ(readLongFormFrom(file.get(), "f", &progress).failure, "");
    EXPECT_EQ(progress.bytesTotal, text.size());
    EXPECT_EQ(progress.fraction(), 1.0);
    ParseProgress cancelled;
    cancelled.cancel = true;
    const PathTablesRead read = readLongFormFrom(file.get(), "f", &cancelled);
    EXPECT_EQ(read.failure, "f: load cancelled");
    EXPECT_TRUE(read.tables.empty());
}

TEST(LongFormFrom, RefusesWhatIsNotARegularFile) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    EXPECT_EQ(readLongFormFrom(pipeEnds[0], "pipe").failure, "pipe: is not a regular file");
    EXPECT_NE(::fcntl(pipeEnds[0], F_GETFD), -1);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);

    const int folder = ::open("/", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    EXPECT_EQ(readLongFormFrom(folder, "/").failure, "/: is not a regular file");
    ::close(folder);
    EXPECT_EQ(readLongFormFrom(-1, "gone").failure, "gone: is not a regular file");
}

// A spreadsheet's "Unicode text" export, with its byte-order mark and without: the
// refusal says what the file is and what to do, not which bytes of its first line failed.
TEST(LongFormFrom, SaysAUtf16FileIsUtf16) {
    const std::string utf8 = "id\tx\ty\tz\na\t1\t2\t3\n";
    for (const std::string& mark : {std::string("\xff\xfe"), std::string()}) {
        std::string utf16 = mark;
        for (const char c : utf8) utf16 += std::string{c, '\0'};
        const MemoryFile file(utf16);
        ASSERT_TRUE(file.ready());
        EXPECT_EQ(readLongFormFrom(file.get(), "show.txt").failure,
                  "show.txt: holds UTF-16 text (a \"Unicode text\" export): save it as UTF-8 (\"CSV UTF-8\") and "
                  "load it again")
            << mark.size();
    }
}

// The read of bytes as text and as a file, which must agree; the text's.
PathTablesRead readBothWays(const std::string& bytes) {
    const PathTablesRead text = readLongFormText(bytes, "f");
    const MemoryFile file(bytes);
    EXPECT_TRUE(file.ready());
    const PathTablesRead fromFile = readLongFormFrom(file.get(), "f");
    EXPECT_EQ(fromFile.failure, text.failure);
    EXPECT_EQ(fromFile.tables.size(), text.tables.size());
    return text;
}

// Bytes this process has read from files so far; nullopt where the kernel does not count them.
std::optional<unsigned long long> bytesReadSoFar() {
    std::ifstream io("/proc/self/io");
    std::string key;
    unsigned long long value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") return value;
    }
    return std::nullopt;
}

const std::string kHeader = "id,x,y,z,note\n";

// A row of path a whose words column pads it to `bytes` bytes.
std::string rowOfLength(std::size_t bytes) {
    std::string row = "a,1,2,3,";
    return row + std::string(bytes - row.size(), 'w') + "\n";
}

TEST(LongFormLines, ALineLongerThanTheCapIsRefusedInTextAndFile) {
    const std::string longest = kHeader + rowOfLength(kLongestLongFormLine);
    const std::string tooLong = kHeader + rowOfLength(kLongestLongFormLine + 1) + "a,4,5,6,w\n";
    const std::string refusal = "f: line 2: the line is longer than 1048576 bytes";
    EXPECT_EQ(readLongFormText(longest, "f").failure, "");
    EXPECT_EQ(readLongFormText(tooLong, "f").failure, refusal);
    const MemoryFile longestFile(longest);
    const MemoryFile tooLongFile(tooLong);
    ASSERT_TRUE(longestFile.ready() && tooLongFile.ready());
    EXPECT_EQ(readLongFormFrom(longestFile.get(), "f").failure, "");
    EXPECT_EQ(readLongFormFrom(tooLongFile.get(), "f").failure, refusal);
}

TEST(LongFormLines, ALineTooLongIsRefusedBeforeTheRestOfTheFileIsRead) {
    const auto before = bytesReadSoFar();
    if (!before) GTEST_SKIP() << "this kernel counts no bytes read";
    // The header, then one line of 64 MiB of zero bytes.
    constexpr off_t kFileBytes = off_t{64} << 20;
    const MemoryFile file("id,x,y,z\n");
    ASSERT_TRUE(file.ready());
    ASSERT_EQ(::ftruncate(file.get(), kFileBytes), 0);
    EXPECT_EQ(readLongFormFrom(file.get(), "zeros").failure, "zeros: line 2: the line is longer than 1048576 bytes");
    EXPECT_LT(*bytesReadSoFar() - *before, 4 * kLongestLongFormLine);
}

TEST(LongFormFrom, RefusesAFileLargerThanTheBoundBeforeReadingIt) {
    const auto before = bytesReadSoFar();
    // Sparse: the size is there at once, the bytes (zeros) only when read.
    const MemoryFile file("");
    ASSERT_TRUE(file.ready());
    ASSERT_EQ(::ftruncate(file.get(), static_cast<off_t>(kLargestNamedFile + 1)), 0);
    EXPECT_EQ(readLongFormFrom(file.get(), "huge.csv").failure,
              "huge.csv: is larger than 4294967296 bytes, the most a point file may hold");
    if (before) {
        EXPECT_LT(*bytesReadSoFar() - *before, kLongestLongFormLine);
    }
    // At the bound it is read, and refused for what it holds.
    ASSERT_EQ(::ftruncate(file.get(), static_cast<off_t>(kLargestNamedFile)), 0);
    EXPECT_EQ(readLongFormFrom(file.get(), "huge.csv").failure,
              "huge.csv: line 1: the line is longer than 1048576 bytes");
}

TEST(LongFormText, SkipsAByteOrderMarkBeforeTheHeader) {
    for (const std::string bytes : {"\xEF\xBB\xBFid,x,y,z\na,1,2,3\n", "\xEF\xBB\xBF\r\nID;X;Y;Z\r\na;1;2;3\r\n"}) {
        const PathTablesRead read = readBothWays(bytes);
        ASSERT_EQ(read.failure, "") << bytes;
        ASSERT_EQ(read.tables.size(), 1u);
        EXPECT_EQ(read.tables[0].first, "a");
        EXPECT_EQ(read.tables[0].second.rows, (std::vector<PointRow>{{1, 1, 2, 3}}));
    }
}

TEST(LongFormText, RefusalsQuoteTheLineEscaped) {
    const std::pair<std::string, std::string> cases[] = {
        {"id,x,y,z\na\x1b[2J,1,2,3\n",
         "f: line 2: the id must be 1 to 64 printable characters without spaces (\"a\\x1b[2J,1,2,3\")"},
        {"id,x,y,z\na,1,2,\xff\xfe\n", "f: line 2: field 4 is not a finite decimal number (\"a,1,2,\\xff\\xfe\")"},
        {"id,x,y,z\na,1,2,x\\y\n", "f: line 2: field 4 is not a finite decimal number (\"a,1,2,x\\\\y\")"},
        {"id,x,y,z\na,1,2,3456789012345678901234567890123456789012\n",
         "f: line 2: field 4 is not a finite decimal number (\"a,1,2,3456789012345678901234567890123456...\")"},
    };
    for (const auto& [bytes, failure] : cases) EXPECT_EQ(readBothWays(bytes).failure, failure);
}

TEST(LongFormText, QuotedFieldsAreReadWithoutTheirQuotes) {
    struct Case {
        std::string bytes;
        std::string id;
        PointRow row;
        std::vector<std::string> valueColumns;
    };
    const Case cases[] = {
        {"\"id\",\"x\",\"y\",\"z\"\r\n\"a\",1,2,3\r\n", "a", {1, 1, 2, 3}, {}},
        {"id,x,y,z\n\"a\",\"1.5\",\" -2 \",\"3e1\"\n", "a", {1, 1.5, -2, 30}, {}},
        // The separator and doubled quotes inside quotes are the field's own.
        {"id,x,y,z\n\"a,b\"\"c\",1,2,3\n", "a,b\"c", {1, 1, 2, 3}, {}},
        {"\"id\";\"x\";\"y\";\"z\";\"k;v\"\n\"a\";\"1,5\";2;3;\"4\"\n", "a", {1, 1.5, 2, 3}, {"k;v"}},
        // A semicolon within a quoted name does not make the header's separator.
        {"\"id\",\"x\",\"y\",\"z\",\"k;v\"\na,1,2,3,4\n", "a", {1, 1, 2, 3}, {"k;v"}},
        {"id , \"x\" ,y,z\n \"a\" ,1,2,3\n", "a", {1, 1, 2, 3}, {}},
    };
    for (const Case& c : cases) {
        const PathTablesRead read = readBothWays(c.bytes);
        SCOPED_TRACE(c.bytes);
        ASSERT_EQ(read.failure, "");
        ASSERT_EQ(read.tables.size(), 1u);
        EXPECT_EQ(read.tables[0].first, c.id);
        EXPECT_EQ(read.tables[0].second.rows, (std::vector<PointRow>{c.row}));
        std::vector<std::string> names;
        for (const auto& column : read.tables[0].second.columns) names.push_back(column.name);
        EXPECT_EQ(names, c.valueColumns);
    }
}

TEST(LongFormText, RefusesQuotedFieldsThatBreakItsRules) {
    const std::pair<std::string, std::string> cases[] = {
        {"id,x,y,z\n\"a,1,2,3\n", "f: line 2: field 1 opens a quote it does not close (\"\\\"a,1,2,3\")"},
        {"id,x,y,z\na,1,\"2\"5,3\n", "f: line 2: field 3 has more after its closing quote (\"a,1,\\\"2\\\"5,3\")"},
        {"id\tx\ty\tz\n\"a b\"\t1\t2\t3\n",
         "f: line 2: the id must be 1 to 64 printable characters without spaces (\"\\\"a b\\\"\\x091\\x092\\x093\")"},
        // A quoted field ends on its own line.
        {"id,x,y,z\n\"a\nb\",1,2,3\n", "f: line 2: field 1 opens a quote it does not close (\"\\\"a\")"},
        {"\"id,x,y,z\na,1,2,3\n", "f: line 1: field 1 opens a quote it does not close"},
    };
    for (const auto& [bytes, failure] : cases) EXPECT_EQ(readBothWays(bytes).failure, failure);
}

}  // namespace
