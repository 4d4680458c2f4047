// Named paths without a window: the row each path shows at a clock time, the long-form
// reader, and the commands over the dispatcher.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "paths/longFormFile.h"
#include "paths/pathCommands.h"
#include "paths/pathTiming.h"
#include "player/dispatch.h"
#include "recording_replies.h"
#include "session.h"

namespace {

TEST(PathTiming, RowsFollowOffsetSpeedAndLoopModeAtTheRate) {
    // 10 rows at 2 rows a second: row n from n / 2 seconds.
    struct Case {
        PathTiming timing;
        double clock;
        std::size_t row;
        PathPhase phase;
    };
    const Case cases[] = {
        {{0, 1, LoopMode::loop}, 0.0, 0, PathPhase::playing},
        {{0, 1, LoopMode::loop}, 2.6, 5, PathPhase::playing},
        {{1.5, 1, LoopMode::loop}, 1.0, 0, PathPhase::waiting},  // not begun: its first row
        {{1.5, 1, LoopMode::loop}, 4.0, 5, PathPhase::playing},
        {{0, 2, LoopMode::loop}, 2.0, 8, PathPhase::playing},  // twice as fast
        {{0, 1, LoopMode::loop}, 5.0, 0, PathPhase::playing},  // 10 rows on: row 0 again
        {{0, 1, LoopMode::loop}, 6.2, 2, PathPhase::playing},
        {{0, 1, LoopMode::once}, 4.5, 9, PathPhase::playing},  // the last row reached
        {{0, 1, LoopMode::once}, 30.0, 9, PathPhase::ended},
        {{0, 1, LoopMode::pingpong}, 5.0, 8, PathPhase::playing},  // 10 rows: back one
        {{0, 1, LoopMode::pingpong}, 9.0, 0, PathPhase::playing},
        {{0, 1, LoopMode::pingpong}, 9.5, 1, PathPhase::playing},
        {{-2, 0.5, LoopMode::once}, 0.0, 2, PathPhase::playing},  // started 2 s before the clock's 0
    };
    for (const Case& c : cases) {
        const PathPlace place = placeOnClock(c.timing, c.clock, 10, 2.0, {});
        EXPECT_EQ(place.row, c.row) << "offset " << c.timing.offsetSeconds << " speed " << c.timing.speed << " at "
                                    << c.clock << " " << loopModeName(c.timing.loop);
        EXPECT_EQ(place.phase, c.phase) << c.clock;
    }
}

TEST(PathTiming, TimesPlaceRowsByTheirTimeFromTheFirst) {
    const std::vector<double> times = {10.0, 10.5, 12.0, 14.0};
    EXPECT_EQ(placeOnClock({0, 1, LoopMode::once}, 1.9, 4, 1.0, times).row, 1u);
    EXPECT_EQ(placeOnClock({0, 1, LoopMode::once}, 2.0, 4, 1.0, times).row, 2u);
    EXPECT_EQ(placeOnClock({0, 1, LoopMode::once}, 9.0, 4, 1.0, times).phase, PathPhase::ended);
    EXPECT_EQ(placeOnClock({0, 1, LoopMode::loop}, 4.6, 4, 1.0, times).row, 1u);      // 4 s long: 0.6 s in
    EXPECT_EQ(placeOnClock({0, 1, LoopMode::pingpong}, 5.0, 4, 1.0, times).row, 2u);  // 3 s back from the end
    EXPECT_EQ(placeOnClock({1, 2, LoopMode::once}, 2.0, 4, 1.0, times).row, 2u);      // 2 s of its own
}

TEST(LongForm, SplitsRowsByIdInTheOrderIdsAppear) {
    const PathTablesRead read = readLongFormText(
        "time;Marker;z;x;y;extra\r\n"
        "0;b;3;1,5;2;q\r\n"
        "0;a;0;0;0;q\r\n"
        "\r\n"
        "0,5;b;4;2;2;q\r\n"
        "1;a;1;-1;5;q\r\n",
        "mocap.csv");
    ASSERT_EQ(read.failure, "");
    ASSERT_EQ(read.tables.size(), 2u);
    EXPECT_EQ(read.tables[0].first, "b");
    EXPECT_EQ(read.tables[0].second.rows, (std::vector<PointRow>{{1, 1.5, 2, 3}, {2, 2, 2, 4}}));
    EXPECT_EQ(read.tables[0].second.times, (std::vector<double>{0, 0.5}));
    EXPECT_EQ(read.tables[1].first, "a");
    EXPECT_EQ(read.tables[1].second.rows, (std::vector<PointRow>{{1, 0, 0, 0}, {2, -1, 5, 1}}));
    EXPECT_EQ(read.tables[1].second.maxima, (std::array<double, 3>{0, 5, 1}));
}

TEST(LongForm, RefusesWhatItCannotReadNamingTheLine) {
    const std::pair<std::string, std::string> cases[] = {
        {"x,y,z\n1,2,3\n", "f: line 1: the header names no id column (id, name, object, marker, track or drone)"},
        {"id,x,y\na,1,2\n", "f: line 1: the header names no z column"},
        {"id,x,y,z\na,1,2\n", "f: line 2: the line has fewer fields than the header's columns (\"a,1,2\")"},
        {"id,x,y,z\na,1,2,nan\n", "f: line 2: field 4 is not a finite decimal number (\"a,1,2,nan\")"},
        {"id,x,y,z\na b,1,2,3\n",
         "f: line 2: the id must be 1 to 64 printable characters without spaces (\"a b,1,2,3\")"},
        {"id,t,x,y,z\na,2,0,0,0\na,1,0,0,0\n",
         "f: line 3: the time of path a goes back before its row above (\"a,1,0,0,0\")"},
        {"id,x,y,z\n", "f: holds no row"},
        {"", "f: holds no header line"},
    };
    for (const auto& [text, failure] : cases) EXPECT_EQ(readLongFormText(text, "f").failure, failure) << text;
    EXPECT_EQ(readLongFormFile("/dev/null").failure, "/dev/null: is not a regular file");
}

class PathCommands : public ::testing::Test {
protected:
    RecordingReplies::Sent send(const std::string& address, const std::vector<std::string>& words,
                                const std::vector<float>& numbers = {}) {
        ofxOscMessage message;
        message.setAddress(address);
        for (const std::string& word : words) message.addStringArg(word);
        for (const float number : numbers) message.addFloatArg(number);
        replies.log.clear();
        PlayerContext context = session.context(0);
        dispatchPlayerMessage(message, context);
        // A load answers once its file is read: between frames, as the program does.
        for (int wait = 0; replies.log.empty() && wait < 500; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            finishPathLoads(session.paths);
        }
        return replies.log.empty() ? RecordingReplies::Sent{} : replies.log.back();
    }

    std::string file(const std::string& name, const std::string& text) {
        const std::string path = ::testing::TempDir() + name;
        std::ofstream(path) << text;
        return path;
    }

    VisualizerState visualizer;
    RecordingReplies replies;
    Session session{visualizer, replies};
};

TEST_F(PathCommands, LoadPlaceAndRemovePaths) {
    const std::string plain = file("plain.csv", "0,0,0\n1,0,0\n2,0,0\n3,0,0\n");
    const std::string tidy = file("tidy.csv", "id,x,y,z\nu,0,0,0\nv,5,5,5\nu,1,1,1\n");
    EXPECT_EQ(send("/pathorb/path/load", {"p", plain}).values,
              std::vector<ReplyValue>({std::string("path/load"), std::string("p"), int32_t{4}}));
    EXPECT_EQ(send("/pathorb/path/load-long", {tidy}).values,
              std::vector<ReplyValue>({std::string("path/load-long"), int32_t{2}, int32_t{3}}));
    EXPECT_EQ(
        send("/pathorb/path/list", {}).values,
        std::vector<ReplyValue>({std::string("path/list"), std::string("p"), std::string("u"), std::string("v")}));
    // On the clock: 2 rows a second, p starts 0.5 s late and plays twice as fast.
    visualizer.playbackFps = 2;
    send("/pathorb/path/offset", {"p"}, {0.5f});
    send("/pathorb/path/speed", {"p"}, {2.0f});
    send("/pathorb/path/loop", {"p", "once"});
    send("/pathorb/path/clock", {}, {1.0f});
    advancePaths(session.paths, session.context(0));
    EXPECT_EQ(send("/pathorb/path/status", {"p"}).values,
              std::vector<ReplyValue>(
                  {std::string("path/status"), std::string("p"), int32_t{2}, int32_t{4}, std::string("playing")}));
    EXPECT_EQ(send("/pathorb/path/remove", {"u"}).address, "/pathorb/done");
    EXPECT_EQ(session.paths.paths.size(), 2u);
    EXPECT_EQ(send("/pathorb/path/load", {"q", file("bad.csv", "1,x,3\n")}).address, "/pathorb/fail");
    EXPECT_EQ(send("/pathorb/path/load", {"bad id", plain}).values.back(),
              ReplyValue(std::string("the id must be 1 to 64 printable characters without spaces")));
}

TEST_F(PathCommands, EveryPerPathCommandRefusesAnUnknownIdAndChangesNothing) {
    send("/pathorb/path/load", {"p", file("one.csv", "1,2,3\n")});
    const NamedPath before = *session.paths.find("p");
    struct Case {
        std::string address;
        std::vector<std::string> words;
        std::vector<float> numbers;
    };
    const Case cases[] = {
        {"/pathorb/path/remove", {"nope"}, {}},   {"/pathorb/path/offset", {"nope"}, {1}},
        {"/pathorb/path/speed", {"nope"}, {2}},   {"/pathorb/path/loop", {"nope", "once"}, {}},
        {"/pathorb/path/visible", {"nope"}, {0}}, {"/pathorb/path/colour", {"nope"}, {1, 0, 0}},
        {"/pathorb/path/trail", {"nope"}, {-1}},  {"/pathorb/path/status", {"nope"}, {}},
    };
    for (const Case& c : cases) {
        const auto sent = send(c.address, c.words, c.numbers);
        EXPECT_EQ(sent.address, "/pathorb/fail") << c.address;
        EXPECT_EQ(sent.values.back(), ReplyValue(std::string("no path \"nope\""))) << c.address;
    }
    // Bad values for a path that exists change nothing either.
    EXPECT_EQ(send("/pathorb/path/speed", {"p"}, {0}).values.back(),
              ReplyValue(std::string("the speed must be above 0")));
    EXPECT_EQ(send("/pathorb/path/loop", {"p", "twice"}).address, "/pathorb/fail");
    EXPECT_EQ(send("/pathorb/path/colour", {"p"}, {1, 2, 0}).address, "/pathorb/fail");
    EXPECT_EQ(send("/pathorb/path/trail", {"p"}, {-2}).address, "/pathorb/fail");
    const NamedPath& after = *session.paths.find("p");
    EXPECT_EQ(after.timing.speed, before.timing.speed);
    EXPECT_EQ(after.timing.loop, before.timing.loop);
    EXPECT_EQ(after.colour, before.colour);
    EXPECT_EQ(after.trailRows, before.trailRows);
    EXPECT_EQ(session.paths.paths.size(), 1u);
}

}  // namespace
