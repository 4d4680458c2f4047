// The command line and the window's keys, through their tables.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ofConstants.h"
#include "paths/pathCommands.h"
#include "player/launchSettings.h"
#include "player/optionTable.h"
#include "player/playerKeys.h"
#include "player/playerOptions.h"
#include "player/playerState.h"
#include "player/registry.h"
#include "player/startup.h"
#include "player/transport.h"
#include "point_tables.h"
#include "recording_replies.h"
#include "session.h"
#include "state.h"

namespace {

// What one run of the parser leaves behind: whether to go on and with which status, the settings
// it filled, and the text of both streams.
struct Parsed {
    CommandLineOutcome outcome;
    LaunchSettings settings;
    std::string out;
    std::string err;
};

// Runs the parser on the words after the program's name, which is put in front here because
// parsing starts after argv[0]. The registry holds the options and keys but no commands, so help
// printed through it lists no command.
Parsed parse(std::vector<const char*> words) {
    Parsed parsed;
    PlayerRegistry registry;
    addPlayerOptions(registry.options, parsed.settings);
    addPlayerKeys(registry.keys);
    words.insert(words.begin(), "pathorb");
    std::ostringstream out;
    std::ostringstream err;
    parsed.outcome = parseCommandLine(static_cast<int>(words.size()), words.data(), registry, out, err);
    parsed.out = out.str();
    parsed.err = err.str();
    return parsed;
}

TEST(CommandLine, OptionsFillTheSettings) {
    // With no words at all the defaults stand, and the default address counts as loopback.
    const Parsed none = parse({});
    EXPECT_TRUE(none.outcome.run);
    EXPECT_EQ(none.settings.port, 12345);
    EXPECT_EQ(none.settings.listenAddress, "127.0.0.1");
    EXPECT_FALSE(none.settings.play);
    EXPECT_EQ(none.settings.file, "");
    EXPECT_FALSE(none.settings.listensBeyondLoopback());

    // A value may follow its option as the next word or after an equals sign; both forms are used
    // here.
    const Parsed all = parse({"--port", "9000", "--listen=0.0.0.0", "--play", "path.csv"});
    EXPECT_TRUE(all.outcome.run);
    EXPECT_EQ(all.settings.port, 9000);
    EXPECT_EQ(all.settings.listenAddress, "0.0.0.0");
    EXPECT_TRUE(all.settings.play);
    EXPECT_EQ(all.settings.file, "path.csv");
    EXPECT_TRUE(all.settings.listensBeyondLoopback());
    EXPECT_TRUE(all.out.empty() && all.err.empty());

    // After a bare "--" a word is a file even when it starts with dashes.
    EXPECT_EQ(parse({"--", "--odd-name.csv"}).settings.file, "--odd-name.csv");
}

// Every FILE after the first, and --rate and --clock, are the messages that do the same,
// in the order given, each saying which words asked for it.
TEST(CommandLine, FurtherFilesRateAndClockAreMessagesAtStart) {
    // The first FILE becomes the file setting although --rate stands before it; the two later ones
    // become path/load messages. A path's id is the file's name without folder and extension, so
    // drones/two.csv loads as "two".
    const Parsed parsed = parse({"--rate", "2.5", "main.csv", "drones/two.csv", "--clock", "time", "three.tsv"});
    ASSERT_TRUE(parsed.outcome.run) << parsed.err;
    EXPECT_EQ(parsed.settings.file, "main.csv");
    std::vector<std::string> seen;
    for (const StartMessage& start : parsed.settings.startMessages) {
        const ofxOscMessage& message = start.message;
        std::string line = start.origin + " -> " + message.getAddress();
        for (int index = 0; index < message.getNumArgs(); ++index) {
            // Numbers go through std::to_string, which writes six decimals: 2.5 reads as 2.500000
            // below.
            line +=
                " " + (message.getArgType(index) == OFXOSC_TYPE_STRING ? message.getArgAsString(index)
                                                                       : std::to_string(message.getArgAsDouble(index)));
        }
        seen.push_back(line);
    }
    EXPECT_EQ(seen,
              (std::vector<std::string>{
                  "--rate 2.5 -> /pathorb/rate 2.500000", "drones/two.csv -> /pathorb/path/load two drones/two.csv",
                  "--clock time -> /pathorb/clock time", "three.tsv -> /pathorb/path/load three three.tsv"}));
}

TEST(CommandLine, MistakesGiveUsageOnStandardErrorAndStatus2) {
    // Ports are accepted from 1 to 65535, with nothing after the digits, and --play takes no
    // value. "b.csv" and "sub/b.csv" would both become the path "b". A further file main.csv is
    // refused too, though the same name is accepted as the first FILE in the test above.
    const std::vector<std::vector<const char*>> wrong = {
        {"--bogus"},
        {"--port"},
        {"--port", "0"},
        {"--port", "65536"},
        {"--port", "12x"},
        {"--listen", "host"},
        {"--play=yes"},
        {"-p"},
        {"a.csv", "b.csv", "sub/b.csv"},
        {"a.csv", "main.csv"},
        {"--rate", "fast"},
    };
    for (const auto& words : wrong) {
        const Parsed parsed = parse(words);
        EXPECT_FALSE(parsed.outcome.run) << words[0];
        EXPECT_EQ(parsed.outcome.status, 2) << words[0];
        EXPECT_NE(parsed.err.find("usage: pathorb [--port N] [--reply-port N] [--listen ADDR] [--play] [--rate R] "
                                  "[--clock MODE] [FILE...]"),
                  std::string::npos);
        EXPECT_TRUE(parsed.out.empty());
    }
}

TEST(CommandLine, HelpAndVersion) {
    const Parsed version = parse({"--version"});
    EXPECT_FALSE(version.outcome.run);
    EXPECT_EQ(version.outcome.status, 0);
    // Looking with rfind at position 0 asks whether the text starts with "pathorb ", and leaves
    // the version itself open.
    EXPECT_EQ(version.out.rfind("pathorb ", 0), 0u);

    // A --help after other options still ends the run with status 0.
    const Parsed help = parse({"--port", "5", "--help"});
    EXPECT_EQ(help.outcome.status, 0);
    for (const char* expected : {"--port N", "--listen ADDR", "--play", "FILE", "--version", "Shift+Left", "Escape"}) {
        EXPECT_NE(help.out.find(expected), std::string::npos) << expected;
    }
    // Every command of the program's table is listed.
    VisualizerState visualizer;
    RecordingReplies replies;
    // The full program's registry is needed here, since the one parse() builds holds no commands.
    const Session session(visualizer, replies);
    const Parsed full = [&] {
        Parsed parsed;
        std::ostringstream out;
        printHelp(session.registry, out);
        parsed.out = out.str();
        return parsed;
    }();
    for (const PlayerCommand& command : session.registry.commands.commands()) {
        EXPECT_NE(full.out.find(command.address), std::string::npos) << command.address;
    }
}

// Presses go to a table that holds the player's own keys alone, not to the session's full table.
// That is why 'x', which the full program binds, is not taken in these tests.
class Keys : public ::testing::Test {
protected:
    bool press(int key, bool shift = false) {
        PlayerContext context{visualizer, player, replies, session.registry, settings, 0};
        return keys.handle(key, shift, context);
    }
    void SetUp() override {
        addPlayerKeys(keys);
        // Replaces the whole state, so the rate and the started flag must be set after it. It
        // assigns to the object the session already refers to, which keeps that reference valid.
        visualizer = tableOfRows(40);
        visualizer.playbackFps = 16.0;
        visualizer.animationStarted = true;
    }
    // The order of the members matters: the session is built from visualizer and replies, and the
    // two references below it point into the session.
    KeyTable keys;
    VisualizerState visualizer;
    RecordingReplies replies;
    Session session{visualizer, replies};
    PlayerState& player = session.player;
    LaunchSettings& settings = session.launch;
};

TEST_F(Keys, EachKeyDoesWhatItSays) {
    EXPECT_TRUE(press(' '));
    EXPECT_STREQ(playbackStateName(visualizer, player), "paused");
    press(' ');
    EXPECT_STREQ(playbackStateName(visualizer, player), "playing");
    // The steps in numbers: right goes from row 0 to 1, with shift to 11, left back to 10 and with
    // shift to 0.
    press(OF_KEY_RIGHT);
    EXPECT_EQ(visualizer.currentRow, 1);
    EXPECT_TRUE(player.paused) << "a step pauses";
    press(OF_KEY_RIGHT, true);
    EXPECT_EQ(visualizer.currentRow, 11);
    press(OF_KEY_LEFT);
    EXPECT_EQ(visualizer.currentRow, 10);
    press(OF_KEY_LEFT, true);
    EXPECT_EQ(visualizer.currentRow, 0);
    press(OF_KEY_END);
    EXPECT_EQ(visualizer.currentRow, 39);
    press(OF_KEY_HOME);
    EXPECT_EQ(visualizer.currentRow, 0);
    // Plus adds a quarter of the current rate and minus takes a quarter off, so 16 becomes 20 and
    // then 15: the two do not undo each other. Shift is held for one of them because many
    // keyboards need it to type a plus.
    press('+', true);
    EXPECT_EQ(visualizer.playbackFps, 20.0);
    press('-');
    EXPECT_EQ(visualizer.playbackFps, 15.0);
    // The modes go round from loop to once to pingpong and back to loop, for either case of the
    // letter and with or without shift.
    press('L');
    EXPECT_EQ(player.loop, LoopMode::once);
    press('l');
    EXPECT_EQ(player.loop, LoopMode::pingpong);
    press('L', true);
    EXPECT_EQ(player.loop, LoopMode::loop);
    EXPECT_FALSE(press('x'));
    EXPECT_FALSE(press(OF_KEY_UP));
    EXPECT_TRUE(replies.log.empty()) << "keys answer nobody";
}

TEST_F(Keys, RateKeysLeaveARateThePlayerWouldRefuse) {
    visualizer.playbackFps = -5.0;  // as an fps command may set it
    press('+');
    press('-');
    EXPECT_EQ(visualizer.playbackFps, -5.0);
}

}  // namespace

// The start messages run through the dispatcher, a named path's load answered between
// frames; one refused makes the start fail.
TEST(CommandLine, StartMessagesDoWhatTheirMessagesDo) {
    const std::string folder = ::testing::TempDir();
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before it is loaded.
    std::ofstream(folder + "b.csv") << "1,2,3\n4,5,6\n7,8,9\n";
    VisualizerState visualizer;
    RecordingReplies replies;
    Session session(visualizer, replies);
    const std::string pathFile = folder + "b.csv";
    // The last word points into pathFile, which has to live until the parsing is done.
    std::vector<const char*> words = {"pathorb", "--rate", "3", "main.csv", pathFile.c_str()};
    std::ostringstream out;
    std::ostringstream err;
    ASSERT_TRUE(parseCommandLine(static_cast<int>(words.size()), words.data(), session.registry, out, err).run);
    PlayerContext context = session.context(0);
    // A path's load ends apart from the message that asks for it. This callback puts finished
    // loads in place, which gives runStartMessages a way to wait for the answer to path/load
    // without a running frame loop.
    const auto betweenFrames = [&](PlayerContext& between) { finishPathLoads(session.paths, between); };
    EXPECT_TRUE(runStartMessages(session.launch.startMessages, context, betweenFrames));
    EXPECT_EQ(visualizer.playbackFps, 3.0);
    ASSERT_TRUE(session.paths.find("b"));
    EXPECT_EQ(session.paths.find("b")->table.rows.size(), 3u);
    EXPECT_TRUE(replies.log.empty()) << "the answers go to no sender";

    // Parsing fills the same session settings again, so the messages of the first run are taken
    // out and the result below depends on the new one alone.
    session.launch.startMessages.clear();
    std::vector<const char*> refused = {"pathorb", "--rate", "-1"};
    // The parser checks that the rate is a number and lets -1 through; it is the rate command that
    // refuses it, when the message runs. A word such as "fast" already fails in the parser.
    ASSERT_TRUE(parseCommandLine(static_cast<int>(refused.size()), refused.data(), session.registry, out, err).run);
    EXPECT_FALSE(runStartMessages(session.launch.startMessages, context, betweenFrames));
    EXPECT_EQ(visualizer.playbackFps, 3.0);
}
