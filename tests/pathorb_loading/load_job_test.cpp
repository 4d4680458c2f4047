// Loads on a worker thread: the table is put in place by finishLoad alone, a load that
// fails leaves it as it was, and a file changed under the read fails the load.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core_replies.h"
#include "finished_load.h"
#include "loading/backgroundLoads.h"
#include "pointFileParse.h"
#include "pointTable.h"
#include "temp_dir.h"

namespace {

// Rows of a file written as "row,row+0.5,-row".
std::string numberedLines(int lines) {
    std::string content;
    for (int line = 1; line <= lines; ++line) {
        content += std::to_string(line) + "," + std::to_string(line) + ".5,-" + std::to_string(line) + "\n";
    }
    return content;
}

// The row's number 1 stands in front of its three coordinates, and rowCount is 2: the count is one
// above the number of rows, as a load leaves it.
VisualizerState stateWithOneRow() {
    VisualizerState state;
    state.pointTable = {{1, 9, 9, 9}};
    state.rowCount = 2;
    state.maxX = state.maxY = state.maxZ = 9;
    return state;
}

void expectOneRowTable(const VisualizerState& state) {
    EXPECT_EQ(state.pointTable, (std::vector<PointRow>{{1, 9, 9, 9}}));
    EXPECT_EQ(state.rowCount, 2);
    EXPECT_EQ(state.maxX, 9);
}

TEST(BackgroundLoads, CoreLoadGivesTheSynchronousTableAndRepliesAfterIt) {
    TempDir dir;
    // The closing "7" is a line with a single field and no line feed. The test states no expected
    // row for it: whatever the synchronous load makes of such a line, the background load must
    // make too.
    dir.write("3dpoints.csv", numberedLines(5000) + "7\n");
    VisualizerState synchronous;
    ASSERT_TRUE(loadPointTable(synchronous, dir.file("3dpoints.csv").c_str()));

    VisualizerState state = stateWithOneRow();
    RecordingCoreReplies replies(state);
    BackgroundLoads loads;
    // A threshold of zero sends even this file to the worker. Were it read in the call itself, the
    // table would be in place when load returns, and the check of the state in between would fail.
    loads.setReadAtOnceBytes(0);
    int afterLoadCalls = 0;
    std::size_t rowsAtAfterLoad = 0;
    loads.load(state, dir.file("3dpoints.csv").c_str(), replies, [&](ReplySender&) {
        ++afterLoadCalls;
        // The size is noted inside the continuation, since a look afterwards could not tell
        // whether the table was put in place before or after it ran.
        rowsAtAfterLoad = state.pointTable.size();
    });
    // Nothing changes before finishLoad, which the update hook calls between frames.
    expectOneRowTable(state);
    // A worker that is already through does not change this: busy holds until finishLoad has run,
    // so the check does not depend on how fast the file is read.
    EXPECT_TRUE(loads.busy());
    finishWhenDone(loads, state, replies);

    EXPECT_EQ(afterLoadCalls, 1);
    EXPECT_EQ(rowsAtAfterLoad, synchronous.pointTable.size());
    EXPECT_EQ(state.pointTable, synchronous.pointTable);
    EXPECT_EQ(state.rowCount, synchronous.rowCount);
    EXPECT_EQ(state.maxX, synchronous.maxX);
    EXPECT_EQ(state.maxY, synchronous.maxY);
    EXPECT_EQ(state.maxZ, synchronous.maxZ);
    EXPECT_TRUE(loads.times().empty()) << "the core's load reads no time column";
    EXPECT_EQ(loads.loadedPath(), dir.file("3dpoints.csv"));
}

TEST(BackgroundLoads, FailedLoadsKeepTheTable) {
    TempDir dir;
    VisualizerState state = stateWithOneRow();
    RecordingCoreReplies replies(state);
    BackgroundLoads loads;

    int coreAfterLoads = 0;
    loads.load(state, dir.file("absent.csv").c_str(), replies, [&](ReplySender&) { ++coreAfterLoads; });
    finishWhenDone(loads, state, replies);
    EXPECT_EQ(coreAfterLoads, 1) << "the Done reply follows a failed load too";
    expectOneRowTable(state);

    LoadReport report;
    loads.loadNamed(dir.file("absent.csv"), nullptr, [&](const LoadReport& r) { report = r; });
    finishWhenDone(loads, state, replies);
    EXPECT_FALSE(report.loaded);
    // The file is named by an absolute path, so the reason ends without the folder it was looked
    // for in.
    EXPECT_EQ(report.failure, dir.file("absent.csv") + ": cannot be opened: No such file or directory");
    expectOneRowTable(state);

    // A table refused by the caller's test is not put in place either.
    dir.write("points.csv", "1,2,3\n");
    // The caller's test is given the finished load before it is put in place. A string it returns
    // refuses the table and becomes the report's failure word for word, without the path in front.
    loads.loadNamed(
        dir.file("points.csv"), [](const FinishedLoad&) { return std::optional<std::string>("refused"); },
        [&](const LoadReport& r) { report = r; });
    finishWhenDone(loads, state, replies);
    EXPECT_EQ(report.failure, "refused");
    expectOneRowTable(state);
}

TEST(BackgroundLoads, NamedLoadReadsTheTimeColumn) {
    TempDir dir;
    dir.write("timed.csv", "1,2,3,0.5\n4,5,6,1.5,99\n7,8,9\n");
    VisualizerState state;
    RecordingCoreReplies replies(state);
    BackgroundLoads loads;
    LoadReport report;
    loads.loadNamed(dir.file("timed.csv"), nullptr, [&](const LoadReport& r) { report = r; });
    finishWhenDone(loads, state, replies);
    EXPECT_TRUE(report.loaded);
    EXPECT_EQ(report.rows, 3u);
    // The third line has no fourth field and takes the time of the row before it, 1.5. The 99 is a
    // fifth field and plays no part yet.
    EXPECT_EQ(loads.times(), (std::vector<double>{0.5, 1.5, 1.5}));

    // Columns count from 1, so 5 picks the 99. The first row has neither a fifth field nor a row
    // before it and gets 0; the third repeats the second.
    loads.setTimeColumn(5);
    loads.loadNamed(dir.file("timed.csv"), nullptr, [&](const LoadReport& r) { report = r; });
    finishWhenDone(loads, state, replies);
    EXPECT_EQ(loads.times(), (std::vector<double>{0.0, 99.0, 99.0}));
}

// A load still reading is given up for a newer one: only the newer one's table and
// continuation follow.
TEST(BackgroundLoads, NewerLoadReplacesOneStillReading) {
    TempDir dir;
    // Close to 7 MB, so that this load is still reading when the next one is asked for.
    dir.write("big.csv", numberedLines(300000));
    dir.write("small.csv", "1,2,3\n");
    VisualizerState state;
    RecordingCoreReplies replies(state);
    BackgroundLoads loads;
    std::vector<std::string> finished;
    loads.loadNamed(dir.file("big.csv"), nullptr, [&](const LoadReport&) { finished.push_back("big"); });
    loads.loadNamed(dir.file("small.csv"), nullptr, [&](const LoadReport&) { finished.push_back("small"); });
    finishWhenDone(loads, state, replies);
    EXPECT_EQ(finished, (std::vector<std::string>{"small"}));
    EXPECT_EQ(state.pointTable, (std::vector<PointRow>{{1, 1, 2, 3}}));
}

TEST(BackgroundLoads, ProgressIsReadableWhileLoading) {
    TempDir dir;
    dir.write("points.csv", numberedLines(200000));
    VisualizerState state;
    RecordingCoreReplies replies(state);
    BackgroundLoads loads;
    EXPECT_EQ(loads.progress(), 0.0);
    loads.loadNamed(dir.file("points.csv"), nullptr, [](const LoadReport&) {});
    double seen = 0.0;
    // finishLoad is called directly, not through finishWhenDone, so that progress can be read
    // between its calls. Equal readings in a row are allowed.
    while (loads.busy()) {
        const double now = loads.progress();
        EXPECT_GE(now, seen) << "progress never goes back";
        EXPECT_LE(now, 1.0);
        seen = now;
        loads.finishLoad(state, replies);
    }
    EXPECT_EQ(state.pointTable.size(), 200000u);
}

// The file changes between counting its lines and parsing them: the read fails rather
// than give a table of neither version.
TEST(SplitReadOfAChangingFile, FailsWhenTruncatedOrRemovedWhileRead) {
    const std::string content = numberedLines(3000);
    struct Change {
        const char* name;
        void (*apply)(const std::string& path);
    };
    // Cut to 100 bytes, the file ends inside its eleventh line. The lambdas capture nothing, which
    // lets them convert to the plain function pointer in Change.
    const Change changes[] = {
        {"truncated", [](const std::string& path) { std::filesystem::resize_file(path, 100); }},
        {"removed", [](const std::string& path) { std::filesystem::remove(path); }},
        {"replaced by a longer file",
         [](const std::string& path) {
             // Removing first gives the name a new file instead of rewriting the old one in place.
             std::filesystem::remove(path);
             std::ofstream(path) << numberedLines(4000);
         }},
        {"grown", [](const std::string& path) { std::ofstream(path, std::ios::app) << "1,2,3\n"; }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        TempDir dir;
        dir.write("points.csv", content);
        const std::string path = dir.file("points.csv");
        ParseSettings settings;
        settings.threads = 2;
        // The content is about 50 KB, more than twelve times this size, so the read has work to
        // split between the two threads.
        settings.chunkBytes = 4096;
        settings.betweenPasses = [&] { change.apply(path); };
        ParsedPointFile parsed;
        EXPECT_EQ(parsePointFile(path.c_str(), settings, parsed), ParseOutcome::changedWhileRead);
    }
}

// The same pause between the passes with the file left alone: the read succeeds.
TEST(SplitReadOfAChangingFile, UnchangedFileReadsWhole) {
    TempDir dir;
    dir.write("points.csv", numberedLines(3000));
    ParseSettings settings;
    settings.threads = 2;
    settings.chunkBytes = 4096;
    int calls = 0;
    settings.betweenPasses = [&] { ++calls; };
    ParsedPointFile parsed;
    EXPECT_EQ(parsePointFile(dir.file("points.csv").c_str(), settings, parsed), ParseOutcome::parsed);
    // Once for the whole read, not once for each thread or chunk.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(parsed.rows.size(), 3000u);
}

}  // namespace
