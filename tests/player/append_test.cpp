// Rows appended to the table while it plays, through the dispatcher: the table's rules
// (row numbers, maxima, times one a row), every class of bad input refused with the table
// unchanged, live follow held behind the newest row; and the view's growth by the rows
// added matching what a fresh build of the grown table gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "loading/appendRows.h"
#include "loading/rowCap.h"
#include "osc_message.h"
#include "player/dispatch.h"
#include "player/optionTable.h"
#include "player/transport.h"
#include "recording_replies.h"
#include "session.h"
#include "spherePlacement.h"
#include "state.h"
#include "view/pathGeometry.h"
#include "view/pathScale.h"
#include "view/trailHistory.h"

namespace {

// Floats as a blob of little-endian bytes, as a sender on most machines writes them.
OscBlob littleEndian(const std::vector<float>& values) {
    // Takes the bits of a float through memcpy and writes the lowest byte first by shifting, so
    // the result doesn't depend on the byte order of the machine running the test. 1.0f has the
    // bits 3f800000 and becomes the bytes 00 00 80 3f.
    OscBlob blob;
    for (const float value : values) {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        for (int shift = 0; shift < 32; shift += 8) blob.bytes += static_cast<char>((bits >> shift) & 0xff);
    }
    return blob;
}

// The sender given to the fixture's messages; those for a second session below are made without
// one.
const ReplyTarget kSender{"127.0.0.1", 40000};

class Append : public ::testing::Test {
protected:
    // The one reply of a command: done or fail with its values after the command word.
    RecordingReplies::Sent send(const std::string& address, const std::vector<Arg>& args = {}) {
        // Emptied for each command, so the count of one below also catches a command that replies
        // twice.
        replies.log.clear();
        PlayerContext context = session.context(0);
        dispatchPlayerMessage(makeMessage(address, args, kSender), context);
        // An EXPECT, because the fatal ASSERT macros can't be used in a function that returns a
        // value. The empty log is therefore handled in the return.
        EXPECT_EQ(replies.log.size(), 1u) << address;
        return replies.log.empty() ? RecordingReplies::Sent{} : replies.log.back();
    }

    // Callers list just the values after the command word, which is put in front here: for
    // /pathorb/max-rows it is max-rows.
    void expectDone(const std::string& address, const std::vector<Arg>& args, std::vector<ReplyValue> values) {
        const auto sent = send(address, args);
        values.insert(values.begin(), commandWord(address));
        EXPECT_EQ(sent.address, "/pathorb/done") << address;
        EXPECT_EQ(sent.values, values) << address;
    }

    // The arguments of a bulk append: the number of columns as an int, then the values row after
    // row in one flat list. The values needn't fill whole rows, which the refusal cases use.
    std::vector<Arg> bulk(int columns, const std::vector<float>& values) {
        std::vector<Arg> args = {int32_t{columns}};
        args.insert(args.end(), values.begin(), values.end());
        return args;
    }

    VisualizerState visualizer;
    RecordingReplies replies;
    Session session{visualizer, replies};
};

TEST_F(Append, RowsContinueTheNumbersAndTheMaximaFollowTheLoadersRule) {
    // A loaded table of two rows, numbered from its file's lines.
    visualizer.pointTable = {{1, 5, -3, 2}, {2, 4, -2, 1}};
    // Set by hand along with the maxima, since the table is filled directly: two rows, so rowCount
    // is 3, and the largest y is -2, below zero.
    visualizer.rowCount = 3;
    visualizer.maxX = 5;
    visualizer.maxY = -2;
    visualizer.maxZ = 2;
    // The y of -1 is negative yet above the maximum so far, so maxY has to rise to it. The reply
    // gives the rows now in the table.
    expectDone("/pathorb/append", {1.0f, -1.0f, 0.5f}, {int32_t{3}});
    // Six values in three columns are two rows, which takes the table from 3 to 5.
    expectDone("/pathorb/append/rows", bulk(3, {6, -5, 2, 2, 0, 9}), {int32_t{5}});
    // 3e8 and -1.5 are exact as floats, so the comparison with doubles below can be exact.
    expectDone("/pathorb/append/blob", {int32_t{3}, littleEndian({-1.5f, 7, 3e8f})}, {int32_t{6}});
    const std::vector<PointRow> expected = {{1, 5, -3, 2}, {2, 4, -2, 1}, {3, 1, -1, 0.5},
                                            {4, 6, -5, 2}, {5, 2, 0, 9},  {6, -1.5, 7, 3e8}};
    EXPECT_EQ(visualizer.pointTable, expected);
    EXPECT_EQ(visualizer.rowCount, 7);
    // Each maximum comes from a different append or row: 6 from the bulk message, 7 and 3e8 from
    // the blob.
    EXPECT_EQ(std::vector<double>({visualizer.maxX, visualizer.maxY, visualizer.maxZ}),
              std::vector<double>({6, 7, 3e8}));
    EXPECT_EQ(visualizer.tableLoads, 0u) << "an append is no load: the view extends what it built";
}

TEST_F(Append, AnEmptyTableTakesItsFirstRowsMaximaEvenBelowZero) {
    // Maxima that started from zero would stay at 0 here, above every value in the table.
    expectDone("/pathorb/append", {-4.0f, -5.0f, -6.0f}, {int32_t{1}});
    EXPECT_EQ(std::vector<double>({visualizer.maxX, visualizer.maxY, visualizer.maxZ}),
              std::vector<double>({-4, -5, -6}));
    // The numbering of an empty table begins at 1, and rowCount again stands one above the rows.
    EXPECT_EQ(visualizer.pointTable[0][0], 1.0);
    EXPECT_EQ(visualizer.rowCount, 2);
}

TEST_F(Append, TimesStayOneARow) {
    expectDone("/pathorb/append", {0.0f, 0.0f, 0.0f, 1.0f}, {int32_t{1}});
    // With four columns the last value of a row is its time, here 1.5 and 2.5.
    expectDone("/pathorb/append/rows", bulk(4, {1, 1, 1, 1.5f, 2, 2, 2, 2.5f}), {int32_t{3}});
    EXPECT_EQ(session.loading.loads.times(), std::vector<double>({1.0, 1.5, 2.5}));
    // Without times from the first row on, a table takes none.
    VisualizerState untimed;
    // A second session, since the fixture's table has become a timed one and can't go back.
    RecordingReplies otherReplies;
    Session other{untimed, otherReplies};
    PlayerContext context = other.context(0);
    dispatchPlayerMessage(makeMessage("/pathorb/append", {1.0f, 2.0f, 3.0f}), context);
    EXPECT_TRUE(other.loading.loads.times().empty());
}

TEST_F(Append, BadInputIsRefusedAndChangesNothing) {
    // The table the cases are tried on: two rows with times 1 and 2 and a largest x of 1, which
    // the checks in the loop look for.
    expectDone("/pathorb/append/rows", bulk(4, {0, 0, 0, 1, 1, 1, 1, 2}), {int32_t{2}});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        std::string address;
        std::vector<Arg> args;
        std::string reason;
    };
    // Arguments count from 1, and in a bulk append the columns are argument 1, so a bad third
    // value is argument 4. 1e300 is finite as a double but beyond the range of a float. A time of
    // 1.5 goes back behind the table's last time, 2; the times 9 and 8 go back inside one message,
    // so the first of those rows must not stay either. The oversized message holds one whole row
    // more than allowed, so that its length is the sole thing wrong.
    const Case cases[] = {
        {"/pathorb/append", {1.0f, 2.0f}, "expects a number, a number, a number [then a number], got 2"},
        {"/pathorb/append",
         {1.0f, 2.0f, 3.0f, 4.0f, 5.0f},
         "expects a number, a number, a number [then a number], got 5"},
        {"/pathorb/append", {nan, 2.0f, 3.0f, 4.0f}, "argument 1 must be a finite number"},
        {"/pathorb/append", {1.0f, 2.0f, 3.0f, infinity}, "argument 4 must be a finite number"},
        {"/pathorb/append", {1.0f, 2.0f, 1e300, 4.0f}, "argument 3 must be a finite number"},
        {"/pathorb/append", {1.0f, std::string("y"), 3.0f, 4.0f}, "argument 2 must be a number, got string"},
        {"/pathorb/append", {1.0f, 2.0f, 3.0f}, "the table has times: every row appended needs its time"},
        {"/pathorb/append", {1.0f, 2.0f, 3.0f, 1.5f}, "a row's time goes back before the row above it"},
        {"/pathorb/append/rows", {}, "expects a number, then numbers, got 0"},
        {"/pathorb/append/rows", bulk(4, {}), "no rows to append"},
        {"/pathorb/append/rows", bulk(5, {1, 2, 3, 4, 5}), "the columns must be 3 (x y z) or 4 (x y z t)"},
        {"/pathorb/append/rows", bulk(4, {1, 2, 3, 4, 5, 6}), "6 values are not a whole number of rows of 4"},
        {"/pathorb/append/rows", bulk(3, {1, 2, 3}), "the table has times: every row appended needs its time"},
        {"/pathorb/append/rows", bulk(4, {1, 2, 3, 9, 1, 2, 3, 8}), "a row's time goes back before the row above it"},
        {"/pathorb/append/rows", {int32_t{4}, 1.0f, 2.0f, nan, 9.0f}, "argument 4 must be a finite number"},
        {"/pathorb/append/rows",
         {int32_t{4}, 1.0f, std::string("2"), 3.0f, 9.0f},
         "argument 3 must be a number, got string"},
        {"/pathorb/append/rows", bulk(4, std::vector<float>(kMostAppendValues + 4, 3.0f)),
         "too many values: at most 4194304 in one message"},
        {"/pathorb/append/blob",
         {int32_t{4}, OscBlob{"abcdef"}},
         "the blob's 6 bytes are not a whole number of 4-byte floats"},
        {"/pathorb/append/blob", {int32_t{4}, littleEndian({1, 2, 3, nan})}, "every value must be a finite number"},
        {"/pathorb/append/blob", {int32_t{4}, littleEndian({1, 2, 3})}, "3 values are not a whole number of rows of 4"},
        {"/pathorb/append/blob", {int32_t{4}, OscBlob{}}, "no rows to append"},
        {"/pathorb/append/blob", {int32_t{4}, 1.0f}, "argument 2 must be a blob, got float"},
        {"/pathorb/live/rows", {-1.0f}, "the latency must be 0 or more"},
        {"/pathorb/live/rows", {1.5f}, "the latency in rows must be a whole number"},
        {"/pathorb/live/seconds", {-0.5f}, "the latency must be 0 or more"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address + ": " + c.reason);
        // The cases share one table: a refused message that left a row behind would fail this
        // case's size check and those after it.
        const auto sent = send(c.address, c.args);
        EXPECT_EQ(sent.address, "/pathorb/fail");
        EXPECT_EQ(sent.values, std::vector<ReplyValue>({commandWord(c.address), c.reason}));
        EXPECT_EQ(visualizer.pointTable.size(), 2u);
        EXPECT_EQ(session.loading.loads.times().size(), 2u);
        EXPECT_EQ(visualizer.maxX, 1.0);
    }
}

TEST_F(Append, AnUntimedTableRefusesTimesAndTheSecondsLatency) {
    expectDone("/pathorb/append", {1.0f, 1.0f, 1.0f}, {int32_t{1}});
    // The reverse of the timed table: after a first row without a time, a row that brings one is
    // refused too, so times never cover part of a table.
    EXPECT_EQ(send("/pathorb/append", {1.0f, 1.0f, 1.0f, 2.0f}).values.back(),
              ReplyValue(std::string("the table has no times: rows appended take none")));
    EXPECT_EQ(send("/pathorb/live/seconds", {2.0f}).values.back(), ReplyValue(std::string("the table has no times")));
}

TEST_F(Append, LiveFollowHoldsTheLatencyAsRowsArrive) {
    // Set while the table is still empty: the follow waits for rows. The latency is sent as an int
    // and comes back as a float.
    expectDone("/pathorb/live/rows", {int32_t{3}}, {3.0f, std::string("rows")});
    for (int row = 0; row < 10; ++row) {
        send("/pathorb/append", {float(row), 0.0f, 0.0f});
        // The newest row's index less the latency, held at the first row: with row 2 just added it
        // is 0, with row 5 it is 2.
        EXPECT_EQ(visualizer.currentRow, std::max(row - 3, 0));
        // Following moves the playhead without starting play.
        EXPECT_STREQ(playbackStateName(visualizer, session.player), "paused");
    }
    // In seconds: the last row at least that long before the newest row's time.
    VisualizerState timedTable;
    // A new session, because the fixture's table was begun without times and would refuse the
    // latency in seconds.
    RecordingReplies otherReplies;
    Session timed{timedTable, otherReplies};
    // All arguments go out as floats here, the number of columns in the bulk append included.
    auto dispatch = [&](const std::string& address, std::vector<float> values) {
        PlayerContext context = timed.context(0);
        dispatchPlayerMessage(makeMessage(address, std::vector<Arg>(values.begin(), values.end())), context);
    };
    // An empty table accepts a latency in seconds, whereas one with untimed rows refuses it.
    dispatch("/pathorb/live/seconds", {2.0f});
    // Rows 0.5 s apart: 2 s is 4 rows.
    for (int row = 0; row < 12; ++row) {
        // After row 11, at 5.5 s, the follow looks for the last time not after 3.5 s and finds row
        // 7.
        dispatch("/pathorb/append", {float(row), 1.0f, 1.0f, row * 0.5f});
        EXPECT_EQ(timedTable.currentRow, std::max(row - 4, 0)) << row;
    }
    // A burst of rows in one message is followed at once.
    dispatch("/pathorb/append/rows", {4.0f, 1, 1, 1, 6.25f, 1, 1, 1, 6.5f, 1, 1, 1, 9.0f});
    // The burst adds rows 12, 13 and 14, at 6.25, 6.5 and 9 s. The answer is found from the times:
    // a fixed distance of four rows would give 10.
    EXPECT_EQ(timedTable.currentRow, 13) << "the row of 6.5 s, the last not after 9 - 2 s";
}

TEST_F(Append, TakingThePlayheadEndsLiveFollow) {
    // A latency of 0 keeps the playhead on the newest row itself.
    send("/pathorb/live/rows", {int32_t{0}});
    send("/pathorb/append/rows", bulk(3, {0, 0, 0, 1, 0, 0, 2, 0, 0}));
    EXPECT_EQ(visualizer.currentRow, 2);
    send("/pathorb/seek", {int32_t{0}});
    send("/pathorb/append", {3.0f, 0.0f, 0.0f});
    EXPECT_EQ(visualizer.currentRow, 0) << "the seek took the playhead";
    // Four rows with a latency of one: the playhead goes to row 2 at once, without waiting for
    // another append.
    send("/pathorb/live/rows", {int32_t{1}});
    EXPECT_EQ(visualizer.currentRow, 2);
    // Play takes the playhead as well. No frame runs in this test, so the row stays at 2 unless
    // live follow moves it, which would give 3.
    send("/pathorb/play");
    send("/pathorb/append", {4.0f, 0.0f, 0.0f});
    EXPECT_EQ(visualizer.currentRow, 2);
    send("/pathorb/live/off");
    // Turning the follow off leaves appending as it was: the row goes in and the playhead stays.
    EXPECT_TRUE(send("/pathorb/append", {5.0f, 0.0f, 0.0f}).address == "/pathorb/done");
    EXPECT_EQ(visualizer.currentRow, 2);
}

// The hard case is a command that leaves the row where it is: comparing the row before and after
// would show no change, so the end of the follow can't hang on one.
TEST_F(Append, ACommandToTheRowLiveFollowShowsEndsItToo) {
    const std::vector<std::pair<std::string, std::vector<Arg>>> moves = {
        {"/pathorb/seek", {int32_t{2}}},
        {"/pathorb/step", {int32_t{0}}},
    };
    send("/pathorb/append/rows", bulk(3, {0, 0, 0, 1, 0, 0, 2, 0, 0}));
    for (const auto& [address, arguments] : moves) {
        SCOPED_TRACE(address);
        // Turned on again for each command, as the one before ended it.
        send("/pathorb/live/rows", {int32_t{0}});
        EXPECT_EQ(visualizer.currentRow, static_cast<int>(visualizer.pointTable.size()) - 1);
        // Each round adds a row, so the newest row is 2 in the first round and 3 in the second.
        // The seek therefore goes to the row read here and not to the one listed; the step of 0 is
        // sent as listed.
        const int shown = visualizer.currentRow;
        if (address == "/pathorb/seek") {
            send(address, {int32_t{shown}});
        } else {
            send(address, arguments);
        }
        // With the follow still on, latency 0 would carry the playhead to this new row.
        send("/pathorb/append", {9.0f, 0.0f, 0.0f});
        EXPECT_EQ(visualizer.currentRow, shown) << "the command took the playhead";
    }
}

// The frame's end, where the row cap holds.
std::size_t endFrame(Session& session) {
    // Appending may leave the table above the cap for a while; the surplus rows go here, and their
    // number is returned. Tests call this where a frame would end.
    PlayerContext context = session.context(0);
    return dropRowsBeyondCap(session.loading, context, session.loading.maxRows);
}

TEST_F(Append, TheRowCapKeepsTheLastRowsWithTheirNumbersTimesAndMaxima) {
    // The second value of the reply is the number of rows in the table after the command, 0 for
    // the empty one.
    expectDone("/pathorb/max-rows", {int32_t{4}}, {int32_t{4}, int32_t{0}});
    // The largest x and z early on, the largest y late: only x and z come down.
    expectDone("/pathorb/append/rows",
               bulk(4, {9, 0, 8, 0.0f, 1, 1, 1, 0.5f, 2, 2, 2, 1.0f, 3, 5, 3, 1.5f, 4, 1, 4, 2.0f, 5, 1, 5, 2.5f}),
               {int32_t{6}});
    // Range and playhead are set on rows 1 to 4 and 3 of the six, so that dropping two rows cuts
    // the range's start and shifts the playhead.
    send("/pathorb/range", {int32_t{1}, int32_t{4}});
    send("/pathorb/seek", {int32_t{3}});
    EXPECT_EQ(endFrame(session), 2u);
    // The first column keeps the numbers 3 to 6: dropped rows don't renumber the rest, though the
    // indexes start from 0 again.
    const std::vector<PointRow> kept = {{3, 2, 2, 2}, {4, 3, 5, 3}, {5, 4, 1, 4}, {6, 5, 1, 5}};
    EXPECT_EQ(visualizer.pointTable, kept);
    EXPECT_EQ(visualizer.rowCount, 5);
    EXPECT_EQ(session.loading.loads.times(), std::vector<double>({1.0, 1.5, 2.0, 2.5}));
    // The 9 and the 8 left with the first row, so x and z must be looked up afresh among the rows
    // kept. The largest y, 5, is in a kept row.
    EXPECT_EQ(std::vector<double>({visualizer.maxX, visualizer.maxY, visualizer.maxZ}), std::vector<double>({5, 5, 5}));
    EXPECT_EQ(visualizer.rowsDropped, 2u);
    // The playhead and the range stay on their rows.
    EXPECT_EQ(visualizer.currentRow, 1);
    // Rows 1 to 4 become -1 to 2 after two are dropped, and the start is held at 0.
    EXPECT_EQ(session.player.range, (RowRange{0, 2}));
    EXPECT_EQ(endFrame(session), 0u) << "nothing beyond the cap";
    // A cap set below the rows drops at once; a range wholly dropped goes; 0 keeps all.
    expectDone("/pathorb/max-rows", {int32_t{1}}, {int32_t{1}, int32_t{1}});
    // Four rows less three leave the one numbered 6. The range covered indexes 0 to 2, all of them
    // gone.
    EXPECT_EQ(visualizer.pointTable, std::vector<PointRow>({{6, 5, 1, 5}}));
    EXPECT_FALSE(session.player.range);
    // The row under the playhead was dropped, so it moves to the first row left.
    EXPECT_EQ(visualizer.currentRow, 0);
    // The reply shows the one row still there: lifting the cap brings nothing back.
    expectDone("/pathorb/max-rows", {int32_t{0}}, {int32_t{0}, int32_t{1}});
    send("/pathorb/append/rows", bulk(4, {1, 1, 1, 3, 1, 1, 1, 4}));
    EXPECT_EQ(endFrame(session), 0u);
    EXPECT_EQ(visualizer.pointTable.size(), 3u);
    // 3e9 is a whole number but too large for a 32-bit int, and is refused with the same words as
    // a negative or broken one.
    for (const float bad : {-1.0f, 1.5f, 3e9f}) {
        const auto sent = send("/pathorb/max-rows", {bad});
        EXPECT_EQ(sent.values,
                  std::vector<ReplyValue>(
                      {std::string("max-rows"), std::string("the row cap must be a whole number, 0 (no cap) or more")}))
            << bad;
    }
}

TEST_F(Append, LiveFollowHoldsItsLatencyUnderTheRowCap) {
    session.loading.maxRows = 10;
    send("/pathorb/live/rows", {int32_t{2}});
    // Rows pile up between frame ends: after row 14 there are 15, and the cap of 10 drops five.
    // The playhead has to move down with the rows each time, or it would drift towards the newest.
    for (int row = 0; row < 40; ++row) {
        send("/pathorb/append", {float(row), 0.0f, 0.0f});
        if (row % 7 == 0) endFrame(session);
    }
    endFrame(session);
    EXPECT_EQ(visualizer.pointTable.size(), 10u);
    EXPECT_EQ(visualizer.pointTable.back()[0], 40.0);
    // The newest of ten rows has index 9, less the latency of 2.
    EXPECT_EQ(visualizer.currentRow, 7);
    EXPECT_TRUE(session.loading.live.on);
    // The eleventh row stays until a frame ends, so the newest index is 10 and the playhead 8.
    send("/pathorb/append", {40.0f, 0.0f, 0.0f});
    EXPECT_EQ(visualizer.currentRow, 8) << "live follow still holds after the rows dropped";
}

TEST(RowCapOption, TakesAWholeNumber) {
    VisualizerState visualizer;
    RecordingReplies replies;
    Session session{visualizer, replies};
    const ProgramOption* option = session.registry.options.find("--max-rows");
    ASSERT_NE(option, nullptr);
    // A handler answers with an empty string when it has taken the value, and with some text when
    // it refuses it.
    EXPECT_EQ(option->handler("250"), "");
    EXPECT_EQ(session.loading.maxRows, 250u);
    // 12abc begins with a good number: the whole text has to be read, not just its start.
    for (const char* bad : {"", "x", "-3", "2.5", "12abc"}) EXPECT_NE(option->handler(bad), "") << bad;
}

TEST_F(Append, AppendsWaitForALoadInProgress) {
    // These commands read or change the rows, the times or the follow, which a load in progress is
    // about to replace, so each is marked to wait for it.
    for (const char* address : {"/pathorb/append", "/pathorb/append/rows", "/pathorb/append/blob", "/pathorb/live/rows",
                                "/pathorb/live/seconds", "/pathorb/live/off", "/pathorb/max-rows"}) {
        const PlayerCommand* command = session.registry.commands.find(address);
        ASSERT_NE(command, nullptr) << address;
        EXPECT_EQ(command->duringLoads, DuringLoads::wait) << address;
    }
}

// Tables that grow: by steps that raise the maxima, from below zero through zero, and
// with rows beyond the first ones' box.
std::vector<PointRow> grownTable(int rows) {
    std::vector<PointRow> table;
    for (int row = 0; row < rows; ++row) {
        // The sine and cosine bend the path, while the terms in row push all three axes outwards.
        // z starts at -1 and passes zero at row 4.
        const double t = row * 0.37;
        table.push_back({double(row + 1), -3 + row * 0.5 + std::sin(t), 2 * std::cos(t) + row * 0.1, row * 0.25 - 1});
    }
    return table;
}

TEST(PathGrowth, ExtendingAndRescalingGivesTheBoxOfAFreshBuild) {
    // A small window: rows closer than a few of its pixels are thinned out.
    constexpr double kPixelsAcross = 20;
    const std::vector<PointRow> rows = grownTable(200);
    VisualizerState state;
    // The rows go in through appendToTable, which gives them numbers and raises the maxima as a
    // real append does.
    AppendBatch first;
    for (std::size_t row = 0; row < 20; ++row) first.points.push_back({rows[row][1], rows[row][2], rows[row][3]});
    appendToTable(state, first);
    PathGeometry geometry = buildPathGeometry(state, kPixelsAcross);
    // Vertices already built stay in the placement of this moment. It must be kept and passed to
    // each extension, or old and new vertices would be in different scales once the maxima grow.
    const Placement builtFor = corePlacement(state);
    // The number of rows the geometry has taken in; the next extension starts from there.
    std::size_t seen = state.pointTable.size();
    for (std::size_t from = 20; from < rows.size(); from += 30) {
        AppendBatch more;
        for (std::size_t row = from; row < std::min(from + 30, rows.size()); ++row) {
            more.points.push_back({rows[row][1], rows[row][2], rows[row][3]});
        }
        appendToTable(state, more);
        const std::size_t verticesBefore = geometry.rows.size();
        const std::vector<float> added = extendPathGeometry(geometry, state, seen, builtFor, kPixelsAcross);
        // The result holds just the new vertices, three floats for each, and geometry.rows grows
        // by one entry for each of them.
        EXPECT_EQ(added.size(), 3 * (geometry.rows.size() - verticesBefore));
        seen = state.pointTable.size();
        // The factors that turn the old placement into the one the present maxima give. Applied to
        // the box as built, they should give the box computed from the whole table, within 1e-4.
        const std::optional<Rescale> rescale = rescaleBetween(builtFor, corePlacement(state));
        ASSERT_TRUE(rescale);
        const PathBounds shown = rescaled(geometry.bounds, *rescale);
        const PathBounds fresh = pathBounds(state);
        for (std::size_t axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(shown.lowest[axis], fresh.lowest[axis], 1e-4) << from << " axis " << axis;
            EXPECT_NEAR(shown.highest[axis], fresh.highest[axis], 1e-4) << from << " axis " << axis;
        }
    }
    ASSERT_FALSE(geometry.rows.empty());
    EXPECT_TRUE(std::is_sorted(geometry.rows.begin(), geometry.rows.end()));
    // Fewer vertices than rows shows that thinning did take place, so the boxes were compared on a
    // thinned path.
    EXPECT_LT(geometry.rows.size(), rows.size());
}

// A dense helix streamed in batches after a short first load: thinned as a fresh build
// of the same rows is (within a small share), and no row further off the line drawn than
// the build's guarantee (twice the tolerance; the last rows by the piece to the last row).
TEST(PathGrowth, RowsStreamedInKeepTheVerticesOfTheSameRowsLoaded) {
    constexpr double kPixelsAcross = 1400;
    constexpr int kRows = 60000;
    std::vector<PointRow> rows;
    for (int row = 0; row < kRows; ++row) {
        // Over 60000 rows t reaches about 120, some 19 turns of the circle in x and z, with y
        // swinging seven times in each.
        const double t = row * 0.002;
        rows.push_back({double(row + 1), 50 + 40 * std::cos(t), 30 + 10 * std::sin(7 * t), 50 + 40 * std::sin(t)});
    }
    VisualizerState state;
    // Appends the rows from the first index up to, but not including, the second.
    const auto appendRows = [&](std::size_t from, std::size_t to) {
        AppendBatch batch;
        for (std::size_t row = from; row < to; ++row)
            batch.points.push_back({rows[row][1], rows[row][2], rows[row][3]});
        appendToTable(state, batch);
    };
    appendRows(0, 2000);
    PathGeometry streamed = buildPathGeometry(state, kPixelsAcross);
    const Placement builtFor = corePlacement(state);
    // The full vertex list is put together here from the first build and what each extension
    // returns, as a view that adds to its buffer would do.
    std::vector<float> vertices = streamed.vertices;
    for (std::size_t from = 2000; from < rows.size(); from += 500) {
        // Read before the append, so it marks the first row the extension has yet to see.
        const std::size_t seen = state.pointTable.size();
        appendRows(from, std::min(from + 500, rows.size()));
        const std::vector<float> added = extendPathGeometry(streamed, state, seen, builtFor, kPixelsAcross);
        vertices.insert(vertices.end(), added.begin(), added.end());
    }
    const PathGeometry loaded = buildPathGeometry(state, kPixelsAcross);
    // Up to a quarter more vertices than the fresh build are allowed, since each batch is thinned
    // without knowing the rows to come.
    EXPECT_LE(streamed.rows.size(), loaded.rows.size() * 5 / 4) << "fresh build " << loaded.rows.size();

    // In the placement the trail was built in (drawn rescaled to the maxima now).
    const double tolerance = streamed.bounds.diagonal() / (kPixelsAcross * kTrailVerticesPerPixel);
    // Rows are placed with builtFor, as the vertices were; with the placement of now, the
    // distances would mix two scales.
    const auto placed = [&](std::size_t row) {
        const SpherePosition at = place(state.pointTable[row], builtFor);
        return std::array<double, 3>{at.x, at.y, at.z};
    };
    const auto vertex = [&](std::size_t index) {
        return std::array<double, 3>{vertices[3 * index], vertices[3 * index + 1], vertices[3 * index + 2]};
    };
    // The distance from p to the piece of line from a to b, not to the endless line. With a at the
    // origin, b at 2,0,0 and p at 5,4,0, the share is 10 / 4 = 2.5, held at 1, and the distance is
    // measured from b: 5.
    const auto offLine = [](const std::array<double, 3>& p, const std::array<double, 3>& a,
                            const std::array<double, 3>& b) {
        double along = 0, length = 0;
        for (int axis = 0; axis < 3; ++axis) {
            along += (p[axis] - a[axis]) * (b[axis] - a[axis]);
            length += (b[axis] - a[axis]) * (b[axis] - a[axis]);
        }
        // length is the squared length. Two vertices at one place would make it 0, and then the
        // distance to a is taken instead of dividing.
        const double share = length > 0 ? std::clamp(along / length, 0.0, 1.0) : 0.0;
        double sum = 0;
        for (int axis = 0; axis < 3; ++axis) {
            const double d = p[axis] - (a[axis] + share * (b[axis] - a[axis]));
            sum += d * d;
        }
        return std::sqrt(sum);
    };
    ASSERT_EQ(vertices.size(), 3 * streamed.rows.size());
    // Moves forward and never back, which works because the vertices' rows ascend. A row that is
    // itself a vertex counts to the piece ending there.
    std::size_t segment = 0;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        while (segment + 1 < streamed.rows.size() && streamed.rows[segment + 1] < static_cast<int>(row)) ++segment;
        // After the last vertex there is no next one, so the line runs on to the last row of the
        // table.
        const bool last = segment + 1 == streamed.rows.size();
        const std::array<double, 3> to = last ? placed(rows.size() - 1) : vertex(segment + 1);
        ASSERT_LE(offLine(placed(row), vertex(segment), to), 2 * tolerance) << "row " << row;
    }
}

TEST(PathGrowth, NoFactorTurnsAnAxisPlacedAtZeroIntoAnother) {
    // An axis with a maximum of 0 is placed at zero, and no multiplication gets it away from there
    // or tells where its points were. The same goes for the way back to 0 and for a maximum that
    // isn't a number.
    EXPECT_FALSE(rescaleBetween(corePlacement(0, 1, 1), corePlacement(2, 1, 1)));
    EXPECT_FALSE(rescaleBetween(corePlacement(1, 1, 1), corePlacement(1, 0, 1)));
    EXPECT_FALSE(rescaleBetween(corePlacement(1, 1, std::nan("")), corePlacement(1, 1, 2)));
    // Zero before and after needs no change, so the factor is 1 and a rescale is still given.
    const std::optional<Rescale> same = rescaleBetween(corePlacement(0, 1, 2), corePlacement(0, 1, 2));
    ASSERT_TRUE(same);
    EXPECT_TRUE(same->identity());
    // The factor is the old maximum over the new: 2 / 4, -1 / 1 and 3 / 3. A maximum that changes
    // its sign turns the axis round, hence the -1.
    const std::optional<Rescale> grown = rescaleBetween(corePlacement(2, -1, 3), corePlacement(4, 1, 3));
    ASSERT_TRUE(grown);
    EXPECT_EQ(grown->factor, (std::array<double, 3>{0.5, -1.0, 1.0}));
}

TEST(RowCapView, DroppedRowsLeaveTheVerticesAndRunsOfTheRowsKept) {
    VisualizerState state;
    state.pointTable = grownTable(200);
    // The table is filled directly, so rowCount, one above the 200 rows, and the maxima are set by
    // hand.
    state.rowCount = 201;
    state.maxX = state.maxY = state.maxZ = 60;
    PathGeometry geometry = buildPathGeometry(state, 200);
    const std::vector<int> before = geometry.rows;
    // Takes a number of rows but returns the number of vertices that went with them, which is
    // smaller where rows were thinned out.
    const int gone = geometry.dropFirstRows(50);
    std::vector<int> expected;
    // Vertices of rows below 50 go, and the others count from the new first row: row 50 becomes 0.
    for (const int row : before) {
        if (row >= 50) expected.push_back(row - 50);
    }
    EXPECT_EQ(geometry.rows, expected);
    EXPECT_EQ(gone, static_cast<int>(before.size() - expected.size()));
    EXPECT_EQ(geometry.vertices.size(), 3 * expected.size());

    TrailHistory history;
    // The trail starts at row 10 and runs to 199, then goes round and runs from 0 to 120, which
    // makes two runs.
    history.restart(10);
    history.advance(30, true, 199);
    history.advance(199, true, 199);
    history.advance(5, true, 199);  // round past the end
    history.advance(120, true, 199);
    history.dropFirstRows(100);
    // 1000 is more than all the rows shown, so both runs come back whole, the older first.
    const std::vector<RowSpan> spans = history.lastRows(1000);
    ASSERT_EQ(spans.size(), 2u);
    // Less 100, the run from 10 to 199 becomes 0 to 99 with its start cut off, and the one from 0
    // to 120 becomes 0 to 20.
    EXPECT_EQ((std::vector<int>{spans[0].lowRow, spans[0].highRow, spans[1].lowRow, spans[1].highRow}),
              (std::vector<int>{0, 99, 0, 20}));
}

}  // namespace
