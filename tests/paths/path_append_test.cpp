// Rows appended to named paths over the dispatcher, without a window: a stream starts a
// path, keeps the main path's rules for rows and times, is capped, and live follow shows
// the row behind the newest.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "osc_message.h"
#include "paths/pathCommands.h"
#include "player/dispatch.h"
#include "recording_replies.h"
#include "session.h"

namespace {

using Values = std::vector<ReplyValue>;

// Nothing runs frames by itself here: a test calls drawFrame where it wants one, which lets it
// tell what a command does at once from what waits for the next frame.
class PathAppends : public ::testing::Test {
protected:
    // Sends address with a string first, then the numbers; the reply's values.
    Values send(const std::string& address, const std::string& id, const std::vector<float>& numbers = {}) {
        return sendWords(address, {id}, numbers);
    }
    Values sendWords(const std::string& address, const std::vector<std::string>& words,
                     const std::vector<float>& numbers = {}) {
        return dispatch(wordsThenNumbers(address, words, numbers));
    }

    // Takes a finished message, so that a test can send a blob, which the word and number helpers
    // do not build. Only the last reply's values come back, without its address, so a refusal is
    // known by the reason in its last value.
    Values dispatch(const ofxOscMessage& message) {
        replies.log.clear();
        PlayerContext context = session.context(0);
        dispatchPlayerMessage(message, context);
        return replies.log.empty() ? Values{} : replies.log.back().values;
    }

    // What a frame does to the named paths after the playback step.
    void drawFrame() {
        PlayerContext context = session.context(0);
        advancePaths(session.paths, context);
    }

    // The path must exist: the result of find is used unchecked. The reference is to the path's
    // own rows, so it shows later appends and trims.
    const std::vector<PointRow>& rowsOf(const std::string& id) { return session.paths.find(id)->table.rows; }

    VisualizerState visualizer;
    RecordingReplies replies;
    Session session{visualizer, replies};
};

TEST_F(PathAppends, AStreamStartsAPathAndKeepsTheRulesOfRows) {
    EXPECT_EQ(send("/pathorb/path/append", "drone", {1, 2, 3, 0.0f}),
              (Values{std::string("path/append"), std::string("drone"), int32_t{1}}));
    // The first number is the count of values in a row: 4 splits the other eight into two rows of
    // x, y, z and time, which makes three rows in all.
    EXPECT_EQ(send("/pathorb/path/append/rows", "drone", {4, 2, 0, 5, 0.5f, 3, 1, 1, 1.0f}).back(),
              ReplyValue(int32_t{3}));
    ofxOscMessage blob;
    blob.setAddress("/pathorb/path/append/blob");
    blob.addStringArg("drone");
    blob.addFloatArg(4);
    const float values[] = {9, 9, 9, 2.0f};
    // The length is given because the floats' bytes include zeros, at which a string made from a
    // plain pointer would end.
    blob.addBlobArg(std::string(reinterpret_cast<const char*>(values), sizeof values));
    EXPECT_EQ(dispatch(blob).back(), ReplyValue(int32_t{4}));
    EXPECT_EQ(rowsOf("drone"), (std::vector<PointRow>{{1, 1, 2, 3}, {2, 2, 0, 5}, {3, 3, 1, 1}, {4, 9, 9, 9}}));
    EXPECT_EQ(session.paths.find("drone")->table.times, (std::vector<double>{0, 0.5, 1, 2}));
    // The last row holds the largest value on each axis, so the maxima must have grown with the
    // blob as well.
    EXPECT_EQ(session.paths.find("drone")->table.maxima, (std::array<double, 3>{9, 9, 9}));
    // The main path's rules, each refusal changing nothing.
    const std::pair<std::vector<float>, std::string> refused[] = {
        {{1, 1, 1}, "the table has times: every row appended needs its time"},
        {{1, 1, 1, 1.5f}, "a row's time goes back before the row above it"},
        {{1, INFINITY, 1, 3}, "argument 3 must be a finite number"},
    };
    for (const auto& [numbers, reason] : refused) {
        EXPECT_EQ(send("/pathorb/path/append", "drone", numbers).back(), ReplyValue(reason));
    }
    EXPECT_EQ(send("/pathorb/path/append", "bad id", {1, 1, 1}).back(),
              ReplyValue(std::string("the id must be 1 to 64 printable characters without spaces")));
    EXPECT_EQ(rowsOf("drone").size(), 4u);
    EXPECT_EQ(session.paths.paths.size(), 1u) << "a refused append starts no path";
}

TEST_F(PathAppends, TheCapKeepsTheNewestRowsAndLiveFollowShowsTheRowBehindThem) {
    // The x values fall from 10 to 6, so dropping the oldest rows also drops the largest x, and
    // the maxima have to be worked out again: 8, not 10.
    for (int row = 0; row < 5; ++row) send("/pathorb/path/append", "p", {static_cast<float>(10 - row), 0, 0});
    EXPECT_EQ(send("/pathorb/path/max-rows", "p", {3}),
              (Values{std::string("path/max-rows"), std::string("p"), int32_t{3}, int32_t{3}}));
    // The rows kept keep their numbers; the maxima are the kept rows'.
    EXPECT_EQ(rowsOf("p"), (std::vector<PointRow>{{3, 8, 0, 0}, {4, 7, 0, 0}, {5, 6, 0, 0}}));
    EXPECT_EQ(session.paths.find("p")->table.maxima[0], 8);
    send("/pathorb/path/append", "p", {20, 0, 0});
    EXPECT_EQ(rowsOf("p").size(), 4u) << "the cap holds once a frame";
    // Asking for the status trims the fourth row without a frame; rows 4, 5 and 6 are left.
    EXPECT_EQ(send("/pathorb/path/status", "p")[3], ReplyValue(int32_t{3})) << "and before an answer counts rows";
    EXPECT_EQ(rowsOf("p").front()[0], 4);

    EXPECT_EQ(sendWords("/pathorb/path/live", {"p", "rows"}, {1}).back(), ReplyValue(1.0f));
    // On the clock the path would show row 0, so a row of 1 can only come from live follow.
    session.player.playClock.setRows(0);
    drawFrame();
    // The place is an index into the kept rows, not a row's number: of three rows the newest is at
    // 2, and one behind it is 1.
    EXPECT_EQ(session.paths.find("p")->place.row, 1u) << "one row behind the newest, whatever the clock";
    send("/pathorb/path/append", "p", {30, 0, 0});
    drawFrame();
    // The frame must trim before it places the path: with four rows still held, one behind the
    // newest would be 2.
    EXPECT_EQ(session.paths.find("p")->place.row, 1u) << "capped to 3 again: still one behind the newest";
    EXPECT_EQ(sendWords("/pathorb/path/live", {"p", "seconds"}, {1}).back(),
              ReplyValue(std::string("the path has no times")));
    EXPECT_EQ(sendWords("/pathorb/path/live", {"p", "later"}).back(),
              ReplyValue(std::string("expects \"rows\", \"seconds\" or \"off\"")));
    sendWords("/pathorb/path/live", {"p", "off"});
    drawFrame();
    // The clock still stands at 0, which gives the first row kept.
    EXPECT_EQ(session.paths.find("p")->place.row, 0u) << "back on the clock";
    EXPECT_EQ(send("/pathorb/path/max-rows", "q", {3}).back(), ReplyValue(std::string("no path \"q\"")));
}

}  // namespace
