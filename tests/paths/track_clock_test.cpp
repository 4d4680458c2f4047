// The transport's one clock as commands and frames move it, without a window: the row a
// command names is the row the next frame draws, whatever the clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commandHandling.h"
#include "player/dispatch.h"
#include "player/transport.h"
#include "recording_replies.h"
#include "replySender.h"
#include "session.h"

namespace {

// The core's Done goes nowhere: these tests look at rows, not replies.
class NoCoreReplies : public ReplySender {
public:
    bool setup(const std::string&, int) override { return true; }
    bool targetsLoopback() const override { return true; }
    void sendMessage(const ofxOscMessage&) override {}
};

ofxOscMessage playerMessage(const std::string& address, float number) {
    ofxOscMessage message;
    message.setAddress(address);
    message.addFloatArg(number);
    return message;
}

ofxOscMessage gotoMessage(int row) {
    ofxOscMessage message;
    message.setAddress("localhost");
    message.addStringArg("Goto");
    message.addIntArg(row);
    return message;
}

TEST(TrackClock, TheRowACommandNamesIsTheRowTheNextFrameDraws) {
    struct Case {
        const char* command;
        ClockMode clock;
    };
    const Case cases[] = {{"seek", ClockMode::frames},
                          {"seek", ClockMode::exact},
                          {"Goto", ClockMode::frames},
                          {"Goto", ClockMode::exact}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + clockModeName(c.clock));
        VisualizerState visualizer;
        RecordingReplies replies;
        NoCoreReplies coreReplies;
        Session session{visualizer, replies};
        for (int row = 0; row < 50; ++row) visualizer.pointTable.push_back({row + 1.0, row * 1.0, 0, 0});
        visualizer.rowCount = 51;
        visualizer.playbackFps = 10;
        visualizer.animationStarted = true;
        session.player.clock = c.clock;
        int64_t micros = 1000000;
        // Playing for a while: the interval long past when the command comes.
        for (int frame = 0; frame < 5; ++frame) playerPlaybackStep(visualizer, session.player, 1000, micros += 500000);
        PlayerContext context = session.context(micros);
        const std::string command = c.command;
        if (command == "Goto") {
            followCoreCommand(handleCommand(gotoMessage(20), visualizer, coreReplies, "3dpoints.csv", nullptr, 0),
                              context);
            session.player.paused = false;
        } else {
            dispatchPlayerMessage(playerMessage("/pathorb/seek", 20), context);
        }
        const int named = visualizer.currentRow;
        ASSERT_EQ(named, 20);
        micros += 500000;
        EXPECT_TRUE(playerPlaybackStep(visualizer, session.player, 1000, micros)) << "the interval starts afresh";
        EXPECT_EQ(visualizer.currentRow, named) << "the next frame draws the row named";
        micros += 100000;
        playerPlaybackStep(visualizer, session.player, 100, micros);
        EXPECT_EQ(visualizer.currentRow, named + 1) << "and play goes on from it";
    }
}

}  // namespace
