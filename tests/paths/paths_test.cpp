// Named paths without a window: the row each path shows at a clock time, the long-form
// reader, and the commands over the dispatcher.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "loading/loadingState.h"
#include "ofConstants.h"
#include "osc_message.h"
#include "paths/longFormFile.h"
#include "paths/pathColours.h"
#include "paths/pathCommands.h"
#include "paths/pathKeys.h"
#include "paths/sphereBatch.h"
#include "player/dispatch.h"
#include "player/pathTiming.h"
#include "player/transport.h"
#include "recording_replies.h"
#include "session.h"
#include "spherePlacement.h"
#include "view/viridis.h"

namespace {

// A sphere's faces by its size in the window: its outline within half a pixel of the round
// one, with no more faces than that asks (the next mesh down would miss it), and the
// finest mesh for a sphere the eye is in.
TEST(SphereDetail, FewestFacesWhoseOutlineIsWithinHalfAPixel) {
    const auto outlineError = [](double radius, int slices) { return radius * (1 - std::cos(M_PI / slices)); };
    const int meshes[] = {12, 16, 24, 32, 48};
    for (const double radius : {1.0, 10.0, 14.0, 15.0, 30.0, 57.0, 60.0, 100.0, 230.0}) {
        const int slices = sphereSlicesFor(radius);
        SCOPED_TRACE(radius);
        EXPECT_LE(outlineError(radius, slices), 0.5);
        const int* mesh = std::find(std::begin(meshes), std::end(meshes), slices);
        ASSERT_NE(mesh, std::end(meshes));
        if (mesh != std::begin(meshes)) {
            EXPECT_GT(outlineError(radius, *(mesh - 1)), 0.5);
        }
    }
    EXPECT_EQ(sphereSlicesFor(INFINITY), 48);
    EXPECT_EQ(sphereSlicesFor(5000.0), 48);
}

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
        const PathPlace place = placeAtSeconds(c.timing, c.clock, 10, 2.0, {});
        EXPECT_EQ(place.row, c.row) << "offset " << c.timing.offsetSeconds << " speed " << c.timing.speed << " at "
                                    << c.clock << " " << loopModeName(c.timing.loop);
        EXPECT_EQ(place.phase, c.phase) << c.clock;
    }
}

TEST(PathTiming, TimesPlaceRowsByTheirTimeFromTheFirst) {
    const std::vector<double> times = {10.0, 10.5, 12.0, 14.0};
    EXPECT_EQ(placeAtSeconds({0, 1, LoopMode::once}, 1.9, 4, 1.0, times).row, 1u);
    EXPECT_EQ(placeAtSeconds({0, 1, LoopMode::once}, 2.0, 4, 1.0, times).row, 2u);
    EXPECT_EQ(placeAtSeconds({0, 1, LoopMode::once}, 9.0, 4, 1.0, times).phase, PathPhase::ended);
    // The last row stays for the mean spacing (4 s / 3) before the loop starts over.
    EXPECT_EQ(placeAtSeconds({0, 1, LoopMode::loop}, 4.6, 4, 1.0, times).row, 3u);
    EXPECT_EQ(placeAtSeconds({0, 1, LoopMode::loop}, 5.9, 4, 1.0, times).row, 1u);
    // Back from the end: each row from the time of the row after it down to its own.
    EXPECT_EQ(placeAtSeconds({0, 1, LoopMode::pingpong}, 5.0, 4, 1.0, times).row, 3u);
    EXPECT_EQ(placeAtSeconds({0, 1, LoopMode::pingpong}, 6.5, 4, 1.0, times).row, 2u);
    EXPECT_EQ(placeAtSeconds({1, 2, LoopMode::once}, 2.0, 4, 1.0, times).row, 2u);  // 2 s of its own
}

// One rule for every track: a named path of the main path's rows, offset 0 and speed 1,
// shows the main path's row in every frame, in each loop mode and clock, at any rate,
// forward and back; a change of rate moves neither.
TEST(OneClock, ANamedPathOfTheMainPathsRowsShowsItsRowInEveryFrame) {
    struct Case {
        ClockMode clock;
        LoopMode loop;
        Direction direction;
        std::vector<double> times;  // the rows' times, for the "time" clock
        double speed = 1;           // of the "time" clock
    };
    const std::vector<double> even = {0, 1, 2, 3, 4};
    const std::vector<double> uneven = {0, 0.5, 2, 2.25, 4};
    const Case cases[] = {
        {ClockMode::frames, LoopMode::loop, Direction::forward, {}},
        {ClockMode::frames, LoopMode::once, Direction::forward, {}},
        {ClockMode::frames, LoopMode::pingpong, Direction::forward, {}},
        {ClockMode::exact, LoopMode::loop, Direction::forward, {}},
        {ClockMode::exact, LoopMode::pingpong, Direction::forward, {}},
        {ClockMode::exact, LoopMode::once, Direction::forward, {}},
        {ClockMode::time, LoopMode::loop, Direction::forward, even},
        {ClockMode::time, LoopMode::loop, Direction::forward, uneven},
        {ClockMode::time, LoopMode::once, Direction::forward, uneven},
        {ClockMode::frames, LoopMode::once, Direction::backward, {}},
        {ClockMode::frames, LoopMode::loop, Direction::backward, {}},
        {ClockMode::exact, LoopMode::loop, Direction::backward, {}},
        {ClockMode::time, LoopMode::loop, Direction::forward, uneven, 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(clockModeName(c.clock)) + " " + loopModeName(c.loop) + " " +
                     directionName(c.direction) + (c.times.empty() ? "" : " timed"));
        VisualizerState visualizer;
        RecordingReplies replies;
        Session session{visualizer, replies};
        visualizer.pointTable = {{1, 0, 0, 0}, {2, 1, 0, 0}, {3, 2, 0, 0}, {4, 3, 0, 0}, {5, 4, 0, 0}};
        visualizer.rowCount = 6;
        visualizer.playbackFps = 4;
        visualizer.animationStarted = true;
        session.loading.loads.appendTimes(c.times);
        PathTable table;
        table.rows = visualizer.pointTable;
        table.times = c.times;
        session.paths.install("copy", std::move(table)).timing.loop = c.loop;
        session.player.loop = c.loop;
        session.player.clock = c.clock;
        session.player.direction = c.direction;
        session.player.timeSpeed = c.speed;
        if (c.direction == Direction::backward) visualizer.currentRow = 4;
        std::vector<int> seen;
        int64_t micros = 1000000;
        for (int frame = 0; frame < 120; ++frame) {
            // Frames of 1/60 s with a hitch now and then; the rate changes while playing.
            micros += frame % 17 == 0 ? 700000 : 16667;
            if (frame == 60) visualizer.playbackFps = 9;
            PlayerContext before = session.context(micros);
            followMainRow(session.paths, before);
            playerPlaybackStep(visualizer, session.player, frame % 3 == 0 ? 1000 : 0, micros);
            PlayerContext after = session.context(micros);
            advancePaths(session.paths, after);
            ASSERT_EQ(session.paths.find("copy")->place.row, static_cast<std::size_t>(visualizer.currentRow))
                << "frame " << frame;
            seen.push_back(visualizer.currentRow);
        }
        // Each end is reached (the far one, going backward), not only the rows between.
        EXPECT_NE(std::find(seen.begin(), seen.end(), c.direction == Direction::forward ? 4 : 0), seen.end());
    }
}

// The text mixes what an export may hold: semicolons between fields, decimal commas, CRLF line
// ends, a blank line, a capital in the id column's name and axes out of order. Columns are found
// by their header names, so "0;b;3;1,5;2" is z 3, x 1.5, y 2.
TEST(LongForm, SplitsRowsByIdInTheOrderIdsAppear) {
    const PathTablesRead read = readLongFormText(
        "time;Marker;z;x;y;extra\r\n"
        "0;b;3;1,5;2;q\r\n"
        "0;a;0;0;0;q\r\n"
        "\r\n"
        "0,5;b;4;2;2;q\r\n"
        "1;a;1;-1;5;q\r\n",
        "mocap.csv");
    // An ASSERT, since the checks below index the tables and would read past the end if the text
    // had been refused.
    ASSERT_EQ(read.failure, "");
    ASSERT_EQ(read.tables.size(), 2u);
    EXPECT_EQ(read.tables[0].first, "b");
    // The first number of a row is its place within its own path, counted from 1, not its line in
    // the file: b's second row is 2 although a's row lies between them.
    EXPECT_EQ(read.tables[0].second.rows, (std::vector<PointRow>{{1, 1.5, 2, 3}, {2, 2, 2, 4}}));
    EXPECT_EQ(read.tables[0].second.times, (std::vector<double>{0, 0.5}));
    EXPECT_EQ(read.tables[1].first, "a");
    EXPECT_EQ(read.tables[1].second.rows, (std::vector<PointRow>{{1, 0, 0, 0}, {2, -1, 5, 1}}));
    // Maxima are the largest signed values per axis, not the largest sizes: a's x values are 0 and
    // -1, so the maximum is 0.
    EXPECT_EQ(read.tables[1].second.maxima, (std::array<double, 3>{0, 5, 1}));
    EXPECT_TRUE(read.tables[0].second.columns.empty()) << "a column of words is no value column";
}

// There is no time column here, and none is needed. Each line ends in a comma, which makes one
// more column with no name and no content; it must not turn into a value column either.
TEST(LongForm, KeepsColumnsOfNumbersAsEachPathsValues) {
    const PathTablesRead read = readLongFormText(
        "drone,x,y,z,Battery,mode,rssi,\n"
        "a,0,0,0,98.5,hover,-40,\n"
        "b,1,1,1,77,hover,-41,\n"
        "a,1,0,0,97,land,,\n",
        "show.csv");
    ASSERT_EQ(read.failure, "");
    ASSERT_EQ(read.tables.size(), 2u);
    // "mode" holds words and "rssi" an empty field: only the battery is a value column.
    const auto& columns = read.tables[0].second.columns;
    ASSERT_EQ(columns.size(), 1u);
    // The header says "Battery": column names are kept in lower case.
    EXPECT_EQ(columns[0].name, "battery");
    // Values stay in step with the path's own rows: a has 98.5 and 97 from the first and third
    // data lines, and b's 77 goes to b alone.
    EXPECT_EQ(columns[0].values, (std::vector<float>{98.5f, 97.0f}));
    EXPECT_EQ(read.tables[1].second.columns[0].values, (std::vector<float>{77.0f}));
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
    // An empty read would have given "holds no header line", so this answer shows that the kind of
    // file is checked as well as its text.
    EXPECT_EQ(readLongFormFile("/dev/null").failure, "/dev/null: is not a regular file");
}

class PathCommands : public ::testing::Test {
protected:
    RecordingReplies::Sent send(const std::string& address, const std::vector<std::string>& words,
                                const std::vector<float>& numbers = {}) {
        const ofxOscMessage message = wordsThenNumbers(address, words, numbers);
        replies.log.clear();
        PlayerContext context = session.context(0);
        dispatchPlayerMessage(message, context);
        // A load answers once its file is read: between frames, as the program does.
        for (int wait = 0; replies.log.empty() && wait < 500; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            PlayerContext between = session.context(0);
            finishPathLoads(session.paths, between);
        }
        return replies.log.empty() ? RecordingReplies::Sent{} : replies.log.back();
    }

    std::string file(const std::string& name, const std::string& text) {
        const std::string path = ::testing::TempDir() + name;
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the path is handed to a load. A file of the same name is overwritten.
        std::ofstream(path) << text;
        return path;
    }

    VisualizerState visualizer;
    RecordingReplies replies;
    // Declared last because it is built from the two members above: they exist before it and are
    // destroyed after it.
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
    PlayerContext frame = session.context(0);
    advancePaths(session.paths, frame);
    EXPECT_EQ(send("/pathorb/path/status", {"p"}).values,
              std::vector<ReplyValue>(
                  {std::string("path/status"), std::string("p"), int32_t{2}, int32_t{4}, std::string("playing")}));
    EXPECT_EQ(send("/pathorb/path/remove", {"u"}).address, "/pathorb/done");
    EXPECT_EQ(session.paths.paths.size(), 2u);
    EXPECT_EQ(send("/pathorb/path/load", {"q", file("bad.csv", "1,x,3\n")}).address, "/pathorb/fail");
    EXPECT_EQ(send("/pathorb/path/load", {"bad id", plain}).values.back(),
              ReplyValue(std::string("the id must be 1 to 64 printable characters without spaces")));
}

// Paths recorded together play together: a path whose first time comes after the file's
// first waits for it, on its own speed too.
TEST_F(PathCommands, PathsOfOneFilePlayOnTheFilesTimes) {
    send("/pathorb/path/load-long",
         {file("together.csv", "id,t,x,y,z\na,0,0,0,0\na,1,1,0,0\na,2,2,0,0\nb,1.5,0,0,0\nb,2.5,1,0,0\n")});
    session.player.clock = ClockMode::time;
    visualizer.playbackFps = 10;
    const auto status = [&](const std::string& id) {
        const std::vector<ReplyValue> values = send("/pathorb/path/status", {id}).values;
        return values.size() == 5 ? std::make_pair(std::get<int32_t>(values[2]), std::get<std::string>(values[4]))
                                  : std::make_pair(-1, std::string());
    };
    struct Case {
        float speed, clock;
        std::pair<int32_t, std::string> a, b;
    };
    const Case cases[] = {
        {1, 1.0f, {1, "playing"}, {0, "waiting"}}, {1, 1.6f, {1, "playing"}, {0, "playing"}},
        {1, 2.6f, {2, "playing"}, {1, "playing"}}, {2, 0.8f, {1, "playing"}, {0, "playing"}},
        {2, 1.3f, {2, "playing"}, {1, "playing"}},
    };
    for (const Case& c : cases) {
        send("/pathorb/path/speed", {"a"}, {c.speed});
        send("/pathorb/path/speed", {"b"}, {c.speed});
        send("/pathorb/path/clock", {}, {c.clock});
        PlayerContext frame = session.context(0);
        advancePaths(session.paths, frame);
        EXPECT_EQ(status("a"), c.a) << c.speed << " " << c.clock;
        EXPECT_EQ(status("b"), c.b) << c.speed << " " << c.clock;
    }
}

// The "time" clock counts seconds from the command on, before any frame: a clock set then
// is read in seconds, whatever the rate.
TEST_F(PathCommands, TheTimeClockCountsSecondsFromItsCommand) {
    send("/pathorb/path/load-long", {file("times.csv", "id,t,x,y,z\na,0,0,0,0\na,1,1,0,0\na,2,2,0,0\n")});
    visualizer.playbackFps = 0;
    EXPECT_EQ(send("/pathorb/clock", {"time"}).address, "/pathorb/done");
    EXPECT_EQ(send("/pathorb/path/clock", {}, {1.5f}).values,
              std::vector<ReplyValue>({std::string("path/clock"), 1.5f}));
    EXPECT_EQ(send("/pathorb/path/status", {"a"}).values,
              std::vector<ReplyValue>(
                  {std::string("path/status"), std::string("a"), int32_t{1}, int32_t{3}, std::string("playing")}));
}

// A row's values read back as its file gave them, a gap said as such, for any path.
TEST_F(PathCommands, ValuesOfARowAsTheFileGaveThem) {
    send("/pathorb/path/load-long", {file("sensors.csv", "id,t,x,y,z,temp\nu,0,1,2,3,20\nu,0.5,4,5,6,35\n")});
    send("/pathorb/path/load-long", {file("walk.trc",
                                          "PathFileType\t4\nNumFrames\tNumMarkers\n2\t1\nFrame#\tTime\tM\n\n"
                                          "1\t0\t1\t2\t3\n2\t0.01\t\t\t\n")});
    visualizer.pointTable = {{1, 7, 8, 9}, {2, 10, 11, 12}};
    visualizer.rowCount = 3;
    const auto s = [](const char* text) { return ReplyValue(std::string(text)); };
    const auto f = [](float value) { return ReplyValue(value); };
    const auto i = [](int32_t value) { return ReplyValue(value); };
    struct Case {
        std::vector<std::string> words;
        std::vector<float> numbers;
        std::vector<ReplyValue> values;
    };
    const Case cases[] = {
        {{"u"},
         {},
         {s("path/values"), s("u"), s("row"), i(0), s("x"), f(1), s("y"), f(2), s("z"), f(3), s("time"), f(0),
          s("temp"), f(20)}},
        {{"u"},
         {1},
         {s("path/values"), s("u"), s("row"), i(1), s("x"), f(4), s("y"), f(5), s("z"), f(6), s("time"), f(0.5f),
          s("temp"), f(35)}},
        {{"M"}, {1}, {s("path/values"), s("M"), s("row"), i(1), s("gap"), i(1), s("time"), f(0.01f)}},
        {{"main"}, {1}, {s("path/values"), s("main"), s("row"), i(1), s("x"), f(10), s("y"), f(11), s("z"), f(12)}},
        {{"u"}, {2}, {s("path/values"), s("no such row of the path's 2")}},
        {{"main"}, {-1}, {s("path/values"), s("no such row of the main path's 2")}},
        {{"nope"}, {}, {s("path/values"), s("no path \"nope\"")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(send("/pathorb/path/values", c.words, c.numbers).values, c.values) << c.words[0];
}

TEST_F(PathCommands, EveryPerPathCommandRefusesAnUnknownIdAndChangesNothing) {
    send("/pathorb/path/load", {"p", file("one.csv", "1,2,3\n")});
    // A copy, not a reference: it has to keep the old values while the commands below run against
    // the stored path.
    const NamedPath before = *session.paths.find("p");
    struct Case {
        std::string address;
        std::vector<std::string> words;
        std::vector<float> numbers;
    };
    const Case cases[] = {
        {"/pathorb/path/remove", {"nope"}, {}},
        {"/pathorb/path/offset", {"nope"}, {1}},
        {"/pathorb/path/speed", {"nope"}, {2}},
        {"/pathorb/path/loop", {"nope", "once"}, {}},
        {"/pathorb/path/visible", {"nope"}, {0}},
        {"/pathorb/path/colour", {"nope"}, {1, 0, 0}},
        {"/pathorb/path/trail", {"nope"}, {-1}},
        {"/pathorb/path/status", {"nope"}, {}},
        {"/pathorb/path/colour-by", {"nope", "speed"}, {}},
        {"/pathorb/path/follow", {"nope"}, {}},
    };
    for (const Case& c : cases) {
        // The path p is loaded all along, so a command that fell back to some existing path
        // instead of failing would be caught.
        const auto sent = send(c.address, c.words, c.numbers);
        EXPECT_EQ(sent.address, "/pathorb/fail") << c.address;
        EXPECT_EQ(sent.values.back(), ReplyValue(std::string("no path \"nope\""))) << c.address;
    }
    // Bad values for a path that exists change nothing either.
    EXPECT_EQ(send("/pathorb/path/speed", {"p"}, {0}).values.back(),
              ReplyValue(std::string("the speed must be above 0")));
    EXPECT_EQ(send("/pathorb/path/loop", {"p", "twice"}).address, "/pathorb/fail");
    // Refused for the middle value, 2. The colour must then stay whole, without the first value
    // already taken over.
    EXPECT_EQ(send("/pathorb/path/colour", {"p"}, {1, 2, 0}).address, "/pathorb/fail");
    EXPECT_EQ(send("/pathorb/path/trail", {"p"}, {-2}).address, "/pathorb/fail");
    // The file had only x, y and z, so there is nothing to colour by time.
    EXPECT_EQ(send("/pathorb/path/colour-by", {"p", "time"}).values.back(),
              ReplyValue(std::string("the path has no times")));
    // The range is given the wrong way round, its low end 2 above its high end 1.
    EXPECT_EQ(send("/pathorb/path/colour-by", {"p", "x"}, {2, 1}).address, "/pathorb/fail");
    const NamedPath& after = *session.paths.find("p");
    EXPECT_EQ(after.timing.speed, before.timing.speed);
    EXPECT_EQ(after.timing.loop, before.timing.loop);
    EXPECT_EQ(after.colour, before.colour);
    EXPECT_EQ(after.trailRows, before.trailRows);
    // Still one path: an unknown id must not create an entry by being looked up.
    EXPECT_EQ(session.paths.paths.size(), 1u);
    EXPECT_EQ(after.colouring.setting.source, ColourSource::off);
    EXPECT_EQ(session.paths.followed, "");
}

// No range is sent with the command, so it is taken from the column's own values 20, 35 and 25,
// and the reply reports it as 20 to 35.
TEST_F(PathCommands, ColourByAValueColumnOfTheFile) {
    send("/pathorb/path/load-long", {file("sensors.csv", "id,x,y,z,temp\nu,0,0,0,20\nu,1,0,0,35\nu,2,0,0,25\n")});
    EXPECT_EQ(
        send("/pathorb/path/colour-by", {"u", "temp"}).values,
        std::vector<ReplyValue>({std::string("path/colour-by"), std::string("u"), std::string("temp"), 20.0f, 35.0f}));
    const NamedPath& path = *session.paths.find("u");
    // Worked on as a copy, so the session's own path stays as the command left it.
    PathColouring colouring = path.colouring;
    const auto range = pathColourRange(colouring, path.table, 1.0);
    ASSERT_TRUE(range);
    // Row indexes count from 0 here. Row 1 has 35, the top of the range, so 1.0; row 2 has 25, and
    // (25 - 20) / (35 - 20) = 1/3.
    EXPECT_EQ(pathRowColour(colouring, 1, *range), viridisColour(1.0));
    EXPECT_EQ(pathRowColour(colouring, 2, *range), viridisColour(1.0 / 3));
    // The refusal lists the built-in choices and then this path's own value columns, here only
    // "temp".
    EXPECT_EQ(
        send("/pathorb/path/colour-by", {"u", "humidity"}).values.back(),
        ReplyValue(std::string("expects \"off\", \"speed\", \"time\", \"row\", \"x\", \"y\" or \"z\", or \"temp\"")));
}

// Every visible path's rows, each placed as the scene places it, lie in the box the
// framing cameras take in, and the box is no larger than theirs; hidden paths are left out.
TEST_F(PathCommands, TheFramingBoxHoldsTheVisiblePathsRowsAndNoMore) {
    send("/pathorb/path/load", {"a", file("a.csv", "1,2,3\n-4,0.5,8\n2,-1,1\n")});
    send("/pathorb/path/load", {"b", file("b.csv", "10,1,1\n9,9,-2\n")});
    send("/pathorb/path/load", {"hidden", file("h.csv", "100,100,100\n")});
    send("/pathorb/path/visible", {"hidden"}, {0});
    const auto maxima = sceneMaxima(session.paths, visualizer);
    SpherePosition low{1e9f, 1e9f, 1e9f};
    SpherePosition high{-1e9f, -1e9f, -1e9f};
    for (const char* id : {"a", "b"}) {
        for (const PointRow& row : session.paths.find(id)->table.rows) {
            const SpherePosition at = placePoint(row, maxima[0], maxima[1], maxima[2]);
            low = {std::min(low.x, at.x), std::min(low.y, at.y), std::min(low.z, at.z)};
            high = {std::max(high.x, at.x), std::max(high.y, at.y), std::max(high.z, at.z)};
        }
    }
    // The hidden path's maxima count for the scale (it may be shown again), not for the box.
    EXPECT_EQ(maxima, (std::array<double, 3>{100, 100, 100}));
    const Placement placement = corePlacement(maxima[0], maxima[1], maxima[2]);
    const auto box = visiblePathsBox(session.paths, placement);
    ASSERT_TRUE(box);
    for (const auto& [found, expected] : {std::pair{box->lowest, low}, std::pair{box->highest, high}}) {
        EXPECT_FLOAT_EQ(found.x, expected.x);
        EXPECT_FLOAT_EQ(found.y, expected.y);
        EXPECT_FLOAT_EQ(found.z, expected.z);
    }
    for (const char* id : {"a", "b"}) send("/pathorb/path/visible", {id}, {0});
    EXPECT_FALSE(visiblePathsBox(session.paths, placement));
}

TEST_F(PathCommands, TheFollowKeyCyclesFromTheMainPathThroughEachNamedOne) {
    for (const char* id : {"a", "b"}) send("/pathorb/path/load", {id, file("f.csv", "1,2,3\n4,5,6\n")});
    std::vector<std::string> seen;
    PlayerContext context = session.context(0);
    for (int press = 0; press < 4; ++press) {
        session.registry.keys.handle('f', false, context);
        seen.push_back(session.paths.followed);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "", "a"}));
    EXPECT_EQ(send("/pathorb/path/follow", {"b"}).values,
              std::vector<ReplyValue>({std::string("path/follow"), std::string("b")}));
    // The follow camera's subject is b's sphere at its row.
    const auto maxima = sceneMaxima(session.paths, visualizer);
    const Placement placement = corePlacement(maxima[0], maxima[1], maxima[2]);
    const auto sphere = session.view.followedSphere(placement);
    ASSERT_TRUE(sphere);
    EXPECT_FLOAT_EQ(sphere->y, placePoint({1, 1, 2, 3}, maxima[0], maxima[1], maxima[2]).y);
    send("/pathorb/path/remove", {"b"});
    EXPECT_EQ(session.paths.followed, "");
    EXPECT_FALSE(session.view.followedSphere(placement));
}

// The player's keys act on every path: L gives each the main path's new loop mode; with no
// main path, Home, End, Left and Right move the clock the named paths play on.
TEST_F(PathCommands, ThePlayersKeysActOnEveryPath) {
    send("/pathorb/path/load", {"a", file("a.csv", "0,0,0\n1,0,0\n2,0,0\n3,0,0\n4,0,0\n")});
    send("/pathorb/path/load", {"b", file("b.csv", "0,0,0\n1,0,0\n")});
    send("/pathorb/path/offset", {"b"}, {3.0f});
    send("/pathorb/path/loop", {"b", "pingpong"});
    visualizer.playbackFps = 2;
    PlayerContext context = session.context(0);
    const auto press = [&](int key, bool shift = false) {
        session.registry.keys.handle(key, shift, context);
        return session.player.playClock.seconds(visualizer.playbackFps);
    };
    press('l');
    EXPECT_EQ(session.player.loop, LoopMode::once);
    for (const char* id : {"a", "b"}) EXPECT_EQ(session.paths.find(id)->timing.loop, LoopMode::once) << id;
    // a's last row shows at 4 rows / 2 a second; b's at 3 s + 1 row / 2 a second.
    EXPECT_DOUBLE_EQ(press(OF_KEY_END), 3.5);
    EXPECT_DOUBLE_EQ(press(OF_KEY_LEFT), 3.0);
    EXPECT_TRUE(session.player.paused);
    EXPECT_DOUBLE_EQ(press(OF_KEY_LEFT, true), -2.0);
    EXPECT_DOUBLE_EQ(press(OF_KEY_RIGHT), -1.5);
    EXPECT_DOUBLE_EQ(press(OF_KEY_HOME), 0.0);
    send("/pathorb/path/visible", {"b"}, {0});
    EXPECT_DOUBLE_EQ(press(OF_KEY_END), 2.0);  // hidden paths are left out
    // With a main path its row moves, and the clock follows it (not the keys' own steps).
    visualizer.pointTable = {{1, 0, 0, 0}, {2, 1, 0, 0}, {3, 2, 0, 0}};
    visualizer.rowCount = 4;  // the loader counts one more than the rows
    visualizer.currentRow = 2;
    session.player.playClock.setSeconds(7.0, visualizer.playbackFps);
    EXPECT_DOUBLE_EQ(press(OF_KEY_HOME), 7.0);
    EXPECT_EQ(visualizer.currentRow, 0);
}

// While a named path's file is read, subscribers hear how far it has come, as often as
// a main path's load; nothing once it is in.
TEST_F(PathCommands, SubscribersHearHowFarALoadHasCome) {
    session.player.subscribers.add({"127.0.0.1", 9000});
    std::promise<PathTablesRead> reading;
    auto progress = std::make_unique<ParseProgress>();
    ParseProgress& counted = *progress;
    counted.bytesTotal = 1000;
    session.paths.loads.push_back({"p", "big.csv", std::move(progress), reading.get_future(),
                                   Completion(replies, {"127.0.0.1", 9001}, "path/load"), &session.launch});
    const auto heard = [&](int64_t micros) {
        replies.log.clear();
        PlayerContext context = session.context(micros);
        finishPathLoads(session.paths, context);
        std::vector<std::pair<std::string, float>> pushes;
        for (const auto& sent : replies.log) {
            if (sent.address != "/pathorb/path/loading") continue;
            pushes.emplace_back(std::get<std::string>(sent.values.at(0)), std::get<float>(sent.values.at(1)));
        }
        return pushes;
    };
    using Pushes = std::vector<std::pair<std::string, float>>;
    counted.bytesDone = 250;
    EXPECT_EQ(heard(kMicrosBetweenProgressPushes), (Pushes{{"big.csv", 0.25f}}));
    counted.bytesDone = 500;
    EXPECT_EQ(heard(kMicrosBetweenProgressPushes + 1000), Pushes{});  // too soon after the last
    EXPECT_EQ(heard(2 * kMicrosBetweenProgressPushes), (Pushes{{"big.csv", 0.5f}}));
    reading.set_value(PathTablesRead{"big.csv: load cancelled", {}});
    EXPECT_EQ(heard(4 * kMicrosBetweenProgressPushes), Pushes{});
    EXPECT_TRUE(session.paths.loads.empty());
    ASSERT_EQ(replies.log.size(), 1u);
    EXPECT_EQ(replies.log[0].address, "/pathorb/fail");
}

// Subscribers hear each path's row (at most 30 a second a path, the latest) and state.
TEST_F(PathCommands, SubscribersHearEachPathsRowAndState) {
    send("/pathorb/path/load", {"p", file("p.csv", "0,0,0\n1,0,0\n2,0,0\n3,0,0\n")});
    send("/pathorb/path/offset", {"p"}, {1.0f});
    send("/pathorb/path/loop", {"p", "once"});
    visualizer.playbackFps = 1;
    session.player.subscribers.add({"127.0.0.1", 9000});
    const auto at = [&](double clock, int64_t micros) {
        replies.log.clear();
        session.player.playClock.setSeconds(clock, visualizer.playbackFps);
        PlayerContext context = session.context(micros);
        advancePaths(session.paths, context);
        publishPathChanges(session.paths, context);
        std::vector<std::string> heard;
        for (const auto& sent : replies.log) {
            std::string line = sent.address;
            for (const ReplyValue& value : sent.values) {
                line += " " + (std::holds_alternative<std::string>(value) ? std::get<std::string>(value)
                                                                          : std::to_string(std::get<int32_t>(value)));
            }
            heard.push_back(line);
        }
        return heard;
    };
    using Heard = std::vector<std::string>;
    EXPECT_EQ(at(0.0, 0), Heard{});  // the first look: nothing changed yet
    EXPECT_EQ(at(1.0, 100000), (Heard{"/pathorb/path/state p playing"}));
    EXPECT_EQ(at(2.0, 200000), (Heard{"/pathorb/path/row p 1"}));
    EXPECT_EQ(at(3.0, 210000), Heard{});  // too soon after the last row
    EXPECT_EQ(at(9.0, 300000), (Heard{"/pathorb/path/row p 3", "/pathorb/path/state p ended"}));
}

}  // namespace
