// The main path by its id in the per-path commands: each does what the main path's own
// command does, answered as the per-path command, and waits for a load as that one does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "osc_message.h"
#include "paths/mainPathCommands.h"
#include "player/dispatch.h"
#include "player/routedMessage.h"
#include "point_tables.h"
#include "recording_replies.h"
#include "session.h"

namespace {

using Values = std::vector<ReplyValue>;

// Each effect a test sees here comes from the command itself: the fixture draws no frame between
// commands.
class MainPathById : public ::testing::Test {
protected:
    // The body runs after the members are built, so the session is made over an empty state and
    // meets the five rows through the visualizer it was given.
    MainPathById() {
        visualizer = tableOfRows(5);
        visualizer.playbackFps = 10;
    }

    RecordingReplies::Sent send(const std::string& address, const std::vector<std::string>& words,
                                const std::vector<float>& numbers = {}) {
        // Cleared first so that an earlier command's answer cannot pass for this one's. Of several
        // replies the last is returned; with none, an empty Sent fails the comparison instead of
        // reading past the log.
        replies.log.clear();
        PlayerContext context = session.context(0);
        dispatchPlayerMessage(wordsThenNumbers(address, words, numbers), context);
        return replies.log.empty() ? RecordingReplies::Sent{} : replies.log.back();
    }

    // The session is built from these two members, so they must be declared before it.
    VisualizerState visualizer;
    RecordingReplies replies;
    Session session{visualizer, replies};
};

TEST_F(MainPathById, EachPerPathCommandDoesWhatTheMainPathsOwnDoes) {
    const auto values = [&](const std::string& address, const std::vector<std::string>& words,
                            const std::vector<float>& numbers = {}) { return send(address, words, numbers).values; };
    // The steps share one session and build on each other: the loop mode, the sixth row and the
    // trail set below are read back by the settings command.
    EXPECT_EQ(values("/pathorb/path/status", {"main"}), (Values{std::string("path/status"), std::string("main"),
                                                                int32_t{0}, int32_t{5}, std::string("waiting")}));
    EXPECT_EQ(values("/pathorb/path/loop", {"main", "once"}), (Values{std::string("path/loop"), std::string("once")}));
    EXPECT_EQ(session.player.loop, LoopMode::once);
    // The answer holds the new row count without the id, unlike a named path's append. The table
    // held five rows, so the new one is numbered 6.
    EXPECT_EQ(values("/pathorb/path/append", {"main"}, {7, 8, 9}), (Values{std::string("path/append"), int32_t{6}}));
    EXPECT_EQ(visualizer.pointTable.back(), (PointRow{6, 7, 8, 9}));
    EXPECT_EQ(values("/pathorb/path/trail", {"main"}, {-1}).front(), ReplyValue(std::string("path/trail")));
    EXPECT_EQ(values("/pathorb/path/settings", {"main"}),
              (Values{std::string("path/settings"), std::string("main"), 0.0f, std::string("seconds"), 1.0f,
                      std::string("once"), int32_t{1}, -1.0f, -1.0f, -1.0f, int32_t{-1}}));
    EXPECT_EQ(values("/pathorb/path/live", {"main", "rows"}, {2}).front(), ReplyValue(std::string("path/live")));
    // With six rows the newest is at index 5, and two behind it is 3.
    EXPECT_EQ(visualizer.currentRow, 3) << "live follow, two rows behind the newest";
    // Set to something other than empty, so that the check after the command shows it was cleared.
    session.paths.followed = "elsewhere";
    EXPECT_EQ(send("/pathorb/path/follow", {"main"}).address, "/pathorb/done");
    EXPECT_EQ(session.paths.followed, "");
    // Settings that belong to the clock or to the core refuse, changing nothing.
    for (const char* address : {"/pathorb/path/offset", "/pathorb/path/speed", "/pathorb/path/visible"}) {
        EXPECT_EQ(send(address, {"main"}, {1}).address, "/pathorb/fail") << address;
    }
    EXPECT_EQ(send("/pathorb/path/remove", {"main"}).address, "/pathorb/fail");
    // Five rows and the one appended: the refused remove took none away.
    EXPECT_EQ(visualizer.pointTable.size(), 6u);
    // A mistake in the arguments is the main command's, said as the per-path command.
    EXPECT_EQ(values("/pathorb/path/loop", {"main", "sideways"}),
              (Values{std::string("path/loop"), std::string("expects \"loop\", \"once\" or \"pingpong\"")}));
    EXPECT_TRUE(session.paths.paths.empty()) << "no named path takes the main path's id";
}

TEST_F(MainPathById, ACommandOnTheMainPathWaitsForALoadAsItsOwnDoes) {
    const CommandTable& commands = session.registry.commands;
    struct Case {
        ofxOscMessage message;
        bool waits;
    };
    // The same address with "main" and with "drone" shows that the id decides whether the message
    // waits; status shows that "main" alone does not make it wait.
    const Case cases[] = {
        {wordsThenNumbers("/pathorb/path/append", {"main"}, {1, 2, 3}), true},
        {wordsThenNumbers("/pathorb/path/append", {"drone"}, {1, 2, 3}), false},
        {wordsThenNumbers("/pathorb/path/load", {"main", "other.csv"}), true},
        {wordsThenNumbers("/pathorb/path/load", {"drone", "other.csv"}), false},
        {wordsThenNumbers("/pathorb/path/status", {"main"}), false},
        {wordsThenNumbers("/pathorb/append", {}, {1, 2, 3}), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(routeMessage(c.message, commands).routing.waitsForLoads, c.waits)
            << c.message.getAddress() << " " << c.message.getArgAsString(0);
    }
}

}  // namespace
