// Where the file command's Done reply goes: the reply port of the command line, so that
// two visualizer and controller pairs can run side by side.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "commandHandling.h"
#include "core_replies.h"
#include "loading/backgroundLoads.h"
#include "osc_message.h"
#include "player/launchSettings.h"
#include "player/optionTable.h"
#include "player/playerOptions.h"
#include "player/registry.h"
#include "replySender.h"
#include "state.h"
#include "temp_dir.h"

namespace {

// Checks the reply port in two halves: that the command line yields the right number or a refusal,
// and that the file command sends its reply to the port it is handed. The first half parses words
// into launch settings and keeps the outcome and error text; the second calls the command handler
// directly with recording replies, so no socket is needed.
struct Parsed {
    bool run;
    int status;
    LaunchSettings settings;
    std::string err;
};

// Takes the words by value because it puts the program's name in front, where argv has it. The
// options write into parsed.settings, which must therefore outlive the parse.
Parsed parse(std::vector<const char*> words) {
    Parsed parsed{};
    PlayerRegistry registry;
    addPlayerOptions(registry.options, parsed.settings);
    words.insert(words.begin(), "pathorb");
    std::ostringstream out;
    std::ostringstream err;
    const CommandLineOutcome outcome =
        parseCommandLine(static_cast<int>(words.size()), words.data(), registry, out, err);
    parsed.run = outcome.run;
    parsed.status = outcome.status;
    parsed.err = err.str();
    return parsed;
}

TEST(ReplyPortOption, DefaultsToTheReplyPortAndTakesAnother) {
    EXPECT_EQ(parse({}).settings.replyPort, 12346);
    EXPECT_EQ(parse({"--reply-port", "12356"}).settings.replyPort, 12356);
    EXPECT_EQ(parse({"--reply-port=9001", "--port", "9000"}).settings.replyPort, 9001);
    // 0 and 65536 lie just outside the valid range, and 12x starts with digits but does not end
    // with them.
    for (const char* bad : {"0", "65536", "12x", ""}) {
        SCOPED_TRACE(bad);
        const Parsed refused = parse({"--reply-port", bad});
        EXPECT_FALSE(refused.run);
        EXPECT_EQ(refused.status, 2);
        EXPECT_NE(refused.err.find("is not a port from 1 to 65535"), std::string::npos);
    }
}

TEST(ReplyPortOption, TheDoneReplyGoesToTheGivenPort) {
    TempDir dir;
    ASSERT_TRUE(dir.valid());
    dir.write("3dpoints.csv", "1,2,3\n");
    const ofxOscMessage file = makeMessage("127.0.0.2", {"file", "3dpoints.csv", 30.0f});
    for (const int port : {12346, 12356}) {
        // State, replies and loads are made anew for each port, so the records below hold this
        // command's reply alone.
        VisualizerState state;
        RecordingCoreReplies replies(state);
        BackgroundLoads loads;
        EXPECT_EQ(handleCommand(file, state, replies, dir.file("3dpoints.csv").c_str(), &loads, port),
                  CoreCommand::file);
        EXPECT_EQ(replies.setups, std::vector<std::string>{"127.0.0.2:" + std::to_string(port)});
        ASSERT_EQ(replies.sent.size(), 1u);
        EXPECT_EQ(replies.sent[0].getArgAsString(0), "Done");
    }
}

}  // namespace
