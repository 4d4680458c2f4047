// The split reader against the sequential one: the same rows, times and maxima bit for
// bit, wherever the chunk boundaries fall; and both readers' shortcut for plain lines
// against the full rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "lineScan.h"
#include "pointFileParse.h"
#include "temp_dir.h"

namespace {

// Reads the same text in several ways and demands results that agree to the last bit. One helper
// parses a file with a given thread count, chunk size and time column, and another writes a text
// to a temporary folder, takes the one-thread result as reference and holds each split run against
// it. Hand-written and random texts go through that pair. Plain lines get a different reference, a
// copy of the same file with CR LF ends. The low-level scans are compared with simple loops, and
// the last tests cover a missing file, progress and cancelling.
constexpr const char* kFileName = "points.csv";

// Empty vectors may hold no storage: memcmp must not see their null pointers.
bool sameBits(const void* a, const void* b, std::size_t bytes) { return bytes == 0 || std::memcmp(a, b, bytes) == 0; }

ParsedPointFile parse(const std::string& path, unsigned threads, std::size_t chunkBytes, int timeColumn) {
    ParsedPointFile parsed;
    ParseSettings settings;
    settings.threads = threads;
    settings.chunkBytes = chunkBytes;
    settings.timeColumn = timeColumn;
    // EXPECT, not ASSERT: the fatal form returns without a value and does not compile in a
    // function that returns one. After a failure the caller still gets whatever the table holds.
    EXPECT_EQ(parsePointFile(path.c_str(), settings, parsed), ParseOutcome::parsed);
    return parsed;
}

// Every chunk size from one byte (a boundary after every line) to the whole file.
void expectSplitMatchesSequential(const std::string& content, int timeColumn, std::size_t largestChunk = 0) {
    TempDir dir;
    // A fatal failure leaves only this helper, not the test that called it, so the caller's loop
    // goes on to its next case.
    ASSERT_TRUE(dir.valid());
    dir.write(kFileName, content);
    const std::string path = dir.file(kFileName);
    const ParsedPointFile reference = parse(path, 1, kDefaultParseChunkBytes, timeColumn);
    // Zero stands for the whole file. The extra byte gives empty content one round, with a chunk
    // of 1, and otherwise ends on a chunk larger than the file.
    if (largestChunk == 0) largestChunk = content.size() + 1;
    for (unsigned threads : {2u, 3u}) {
        // The number of parses grows with the content: 27 bytes mean 28 chunk sizes, times 2
        // thread counts, so 56 split parses for each time column. Keep full sweeps to short texts.
        for (std::size_t chunkBytes = 1; chunkBytes <= largestChunk; ++chunkBytes) {
            SCOPED_TRACE("threads " + std::to_string(threads) + ", chunk " + std::to_string(chunkBytes) + " bytes");
            const ParsedPointFile split = parse(path, threads, chunkBytes, timeColumn);
            // The sizes must be settled first, because the byte comparison takes its length from
            // the split table and would run past a shorter reference.
            ASSERT_EQ(split.rows.size(), reference.rows.size());
            // Bytes are compared instead of values because NaN is unequal to itself and -0 equals
            // 0; == would reject a right NaN and miss a wrong sign.
            ASSERT_TRUE(sameBits(split.rows.data(), reference.rows.data(), split.rows.size() * sizeof(PointRow)));
            ASSERT_EQ(split.times.size(), reference.times.size());
            ASSERT_TRUE(sameBits(split.times.data(), reference.times.data(), split.times.size() * sizeof(double)));
            const double splitMaxima[] = {split.maxX, split.maxY, split.maxZ};
            const double referenceMaxima[] = {reference.maxX, reference.maxY, reference.maxZ};
            ASSERT_TRUE(sameBits(splitMaxima, referenceMaxima, sizeof splitMaxima));
        }
    }
}

struct SplitCase {
    const char* name;
    std::string content;
};

// Many of these texts make a line depend on the ones before it. After "1,2,3" the line "5" reads
// as 5, 2, 3, so a chunk that starts at "5" has to get 2 and 3 from the chunk before.
const SplitCase kSplitCases[] = {
    {"short lines keep coordinates across a split", "1,2,3\n5\n\n6,\n,,\n7,8\n9,10,11\n"},
    {"blank lines only after the first", "1,2,3,4\n\n\n\n\n"},
    {"CRLF line ends", "1,2,3\r\n4,\r\n\r\n5,6,7\r\n"},
    {"a CR at the end of the file", "1,2,3\r\n5,\r"},
    {"no final line feed", "1,2,3\n4,5,6"},
    {"a lone line feed", "\n"},
    {"empty", ""},
    {"NaN first: the maximum stays NaN", "nan,1,1\n5,2,2\n"},
    {"NaN later: skipped by the maximum", "1,1,1\n\nnan,nan,nan\n\n0.5,3,3\n"},
    {"signed zeros: the first of equals kept", "-0,0,-0\n0,-0,0\n-0,0,0\n"},
    {"times with gaps and extra fields", "1,2,3,0.5,9\n4\n5,6,7,1.5\n,,,\n8,9,10,2,11,12\n"},
    {"lines longer than a chunk", "1," + std::string(40, ' ') + "2,3\n4,5\n" + std::string(30, '7') + "\n,\n"},
};

TEST(SplitPointFile, MatchesSequentialAtEveryBoundary) {
    for (const SplitCase& c : kSplitCases) {
        SCOPED_TRACE(c.name);
        for (int timeColumn : {0, 2, 4}) {
            SCOPED_TRACE("time column " + std::to_string(timeColumn));
            expectSplitMatchesSequential(c.content, timeColumn);
        }
    }
}

// Generated files from the characters that matter to the rules, several chunk sizes.
TEST(SplitPointFile, MatchesSequentialOnGeneratedFiles) {
    // The fixed seed repeats the same files on every run of one build. The standard leaves the
    // algorithm of uniform_int_distribution open, so another library may generate different files.
    std::mt19937 random(20261216);
    // Repeating a character raises its share. Of 25 entries 4 are commas and 3 line feeds, so a
    // line feed comes about every 8 bytes and lines stay short, often blank or with fields
    // missing.
    const std::string alphabet = "0123456789,,,,\n\n\n\r.-e nan";
    for (int file = 0; file < 120; ++file) {
        std::string content(std::uniform_int_distribution<std::size_t>(0, 200)(random), ' ');
        for (char& c : content)
            c = alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(random)];
        // The whole text goes into the trace, so a failing file can be copied from the test
        // output.
        SCOPED_TRACE("file " + content);
        // The remainder walks the time column through 0 to 4. The limit of 16 keeps it to 32 split
        // parses a file, where 200 bytes would otherwise take 402.
        expectSplitMatchesSequential(content, file % 5, 16);
    }
}

// Lines of the file command's files: mostly three short decimals, as the reader's
// shortcut takes them, the rest what it must leave to the full rules.
std::string generatedField(std::mt19937& random) {
    // The list mixes fields without a number, such as a lone sign or dot, with other notations and
    // long digit strings. The last entry is 2^53 + 1, which a double cannot hold; it rounds to
    // 9007199254740992.
    static const char* const kOdd[] = {"",
                                       " 1.5",
                                       "1e3",
                                       "+2",
                                       "0x1p3",
                                       "nan",
                                       "-",
                                       ".",
                                       "5.",
                                       "-.5",
                                       "1.5x",
                                       "7\t",
                                       "-0",
                                       "1E-2",
                                       "inf",
                                       "00012.50",
                                       "12345678.5",
                                       "1.12345678",
                                       "123456789012345678901",
                                       "9007199254740993"};
    if (random() % 5 == 0) return kOdd[random() % (sizeof kOdd / sizeof kOdd[0])];
    std::string field = random() % 2 ? "-" : "";
    // The digit count is drawn once, in the loop's initialiser; drawn in the condition it would
    // change on each round. Zero is possible here and after the dot, so "." and "-." also come
    // out.
    for (unsigned digit = 0, digits = random() % 5; digit < digits; ++digit)
        field += static_cast<char>('0' + random() % 10);
    field += '.';
    for (unsigned digit = 0, digits = random() % 8; digit < digits; ++digit)
        field += static_cast<char>('0' + random() % 10);
    return field;
}

std::string generatedLines(std::mt19937& random, int lines) {
    std::string content;
    for (int line = 0; line < lines; ++line) {
        // Three lines in four have exactly three fields. The others have 0 to 5, and 0 gives a
        // blank line.
        const unsigned fields = random() % 4 == 0 ? random() % 6 : 3;
        for (unsigned field = 0; field < fields; ++field) {
            if (field != 0) content += random() % 20 == 0 ? ",," : ",";
            content += generatedField(random);
        }
        content += '\n';
    }
    if (random() % 2) content += generatedField(random);  // a last line without its line feed
    return content;
}

// A last line without a line feed gets no CR either, so it ends the same way in both copies.
std::string withCarriageReturns(const std::string& content) {
    std::string result;
    for (char c : content) result += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return result;
}

// The shortcut for plain lines against the full rules alone: the same lines with CR LF
// ends, which the shortcut never takes, read the same on one thread, bit for bit.
TEST(SplitPointFile, PlainLinesReadAsTheFullRulesReadThem) {
    std::mt19937 random(20261217);
    TempDir dir;
    ASSERT_TRUE(dir.valid());
    for (int file = 0; file < 12; ++file) {
        const std::string content = generatedLines(random, 400);
        dir.write(kFileName, content);
        dir.write("crlf.csv", withCarriageReturns(content));
        for (int timeColumn : {0, 2, 4}) {
            SCOPED_TRACE("file " + std::to_string(file) + ", time column " + std::to_string(timeColumn));
            const ParsedPointFile reference = parse(dir.file("crlf.csv"), 1, kDefaultParseChunkBytes, timeColumn);
            // One thread is tested too, unlike in the split comparison, because here the reference
            // comes from the CR LF copy and not from the one-thread reading of the same file.
            for (unsigned threads : {1u, 2u}) {
                for (std::size_t chunkBytes : {std::size_t{64}, std::size_t{1000}, kDefaultParseChunkBytes}) {
                    const ParsedPointFile parsed = parse(dir.file(kFileName), threads, chunkBytes, timeColumn);
                    ASSERT_EQ(parsed.rows.size(), reference.rows.size());
                    ASSERT_TRUE(
                        sameBits(parsed.rows.data(), reference.rows.data(), parsed.rows.size() * sizeof(PointRow)));
                    ASSERT_EQ(parsed.times.size(), reference.times.size());
                    ASSERT_TRUE(
                        sameBits(parsed.times.data(), reference.times.data(), parsed.times.size() * sizeof(double)));
                    const double maxima[] = {parsed.maxX, parsed.maxY, parsed.maxZ};
                    const double referenceMaxima[] = {reference.maxX, reference.maxY, reference.maxZ};
                    ASSERT_TRUE(sameBits(maxima, referenceMaxima, sizeof maxima));
                }
            }
        }
    }
}

// The count pass's scans against byte-by-byte scans, at every alignment.
TEST(LineScan, CountsAndEndsAsByteByByte) {
    std::mt19937 random(20261218);
    // Line feed and CR are equally frequent, so the first line end met is about as often one as
    // the other, and plainLineEnd has to give both of its answers.
    const std::string alphabet = "\n\r ,\t;1.-";
    std::string bytes(4000, ' ');
    for (char& c : bytes) c = alphabet[random() % alphabet.size()];
    for (std::size_t begin = 0; begin < 40; ++begin) {
        // The lengths are 0, those around a 16-byte block, 333, which leaves 13 bytes after 20
        // such blocks, and nearly the whole buffer.
        for (std::size_t end : {begin, begin + 15, begin + 16, begin + 17, begin + 333, bytes.size() - begin}) {
            ASSERT_EQ(countLineFeeds(bytes.data() + begin, bytes.data() + end),
                      static_cast<std::size_t>(std::count(bytes.begin() + begin, bytes.begin() + end, '\n')));
        }
    }
    for (std::size_t begin = 0; begin + kMarkedBytes <= bytes.size(); ++begin) {
        std::uint64_t separators = 0;
        std::uint64_t lineFeeds = 0;
        markLineBytes(bytes.data() + begin, ',', separators, lineFeeds);
        // Bit n of each mask stands for byte begin + n: a comma 5 bytes in sets bit 5 of
        // separators. The masks have 64 bits, so kMarkedBytes must not exceed 64, or the shift is
        // undefined.
        for (std::size_t at = 0; at < kMarkedBytes; ++at) {
            ASSERT_EQ((separators >> at) & 1, bytes[begin + at] == ',' ? 1u : 0u) << begin << " + " << at;
            ASSERT_EQ((lineFeeds >> at) & 1, bytes[begin + at] == '\n' ? 1u : 0u) << begin << " + " << at;
        }
    }
    // The bound keeps kPlainLineReadable bytes readable from each start, even where the line ends
    // sooner.
    for (std::size_t begin = 0; begin + kPlainLineReadable <= bytes.size(); ++begin) {
        for (const auto& [separator, blanks] : {std::pair{',', false}, std::pair{kBlankRunsSeparator, true}}) {
            const char* const cursor = bytes.data() + begin;
            const char* lineEnd = cursor;
            std::size_t expectedSeparators = 0;
            for (; lineEnd != cursor + kPlainLineReadable && *lineEnd != '\n' && *lineEnd != '\r'; ++lineEnd) {
                // With blanks set, each space and tab counts by itself: a space followed by a tab
                // adds 2, not 1.
                if (blanks ? (*lineEnd == ' ' || *lineEnd == '\t') : *lineEnd == separator) ++expectedSeparators;
            }
            // A line is plain only if a line feed comes before any CR and within the readable
            // bytes. "1,-\n" ends at offset 3 with one comma; "1,\r\n" gives nullptr.
            const bool plain = lineEnd != cursor + kPlainLineReadable && *lineEnd == '\n';
            std::size_t separators = 0;
            ASSERT_EQ(plainLineEnd(cursor, separator, blanks, separators), plain ? lineEnd : nullptr) << begin;
            // The separator count is compared only for a plain line; what it holds after nullptr
            // is left open.
            if (plain) {
                ASSERT_EQ(separators, expectedSeparators) << begin;
            }
        }
    }
}

TEST(SplitPointFile, MissingFileLeavesTableUntouched) {
    TempDir dir;
    ParsedPointFile parsed;
    // The marker row tells an untouched table from one that was cleared before the open failed.
    parsed.rows = {{1, 2, 3, 4}};
    for (unsigned threads : {1u, 2u}) {
        ParseSettings settings;
        settings.threads = threads;
        EXPECT_EQ(parsePointFile(dir.file("absent.csv").c_str(), settings, parsed), ParseOutcome::cannotOpen);
        EXPECT_EQ(parsed.rows, (std::vector<PointRow>{{1, 2, 3, 4}}));
    }
}

TEST(SplitPointFile, ProgressReachesWholeFile) {
    TempDir dir;
    std::string content;
    for (int line = 0; line < 1000; ++line) content += "1.25,2.5,3.75\n";
    dir.write(kFileName, content);
    for (unsigned threads : {1u, 2u}) {
        ParseProgress progress;
        ParseSettings settings;
        settings.threads = threads;
        // The 14000 bytes span many chunks, and as 1000 is no multiple of the 14-byte line,
        // boundaries fall inside lines.
        settings.chunkBytes = 1000;
        settings.progress = &progress;
        ParsedPointFile parsed;
        ASSERT_EQ(parsePointFile(dir.file(kFileName).c_str(), settings, parsed), ParseOutcome::parsed);
        EXPECT_EQ(progress.fraction(), 1.0);
        EXPECT_EQ(parsed.rows.size(), 1000u);
    }
}

TEST(SplitPointFile, CancelledParseStops) {
    TempDir dir;
    dir.write(kFileName, "1,2,3\n4,5,6\n7,8,9\n");
    for (unsigned threads : {1u, 2u}) {
        ParseProgress progress;
        // Cancelling before the parse starts keeps the outcome independent of thread timing.
        progress.cancel = true;
        ParseSettings settings;
        settings.threads = threads;
        settings.chunkBytes = 4;
        settings.progress = &progress;
        ParsedPointFile parsed;
        EXPECT_EQ(parsePointFile(dir.file(kFileName).c_str(), settings, parsed), ParseOutcome::cancelled);
    }
}

}  // namespace
