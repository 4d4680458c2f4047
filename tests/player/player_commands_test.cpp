// The /pathorb/ namespace through the dispatcher, replies caught by a recording sender:
// every command's done reply and effect, every class of bad input refused with the
// state unchanged, the status pairs, the discovery replies, and the core commands'
// effect on the player.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "commandHandling.h"
#include "core_replies.h"
#include "finished_load.h"
#include "loading/loadingState.h"
#include "osc_message.h"
#include "player/dispatch.h"
#include "player/launchSettings.h"
#include "player/playerState.h"
#include "player/registry.h"
#include "player/subscriptions.h"
#include "player/transport.h"
#include "point_tables.h"
#include "recording_replies.h"
#include "replySender.h"
#include "session.h"
#include "state.h"
#include "temp_dir.h"

namespace {

// The sender of the messages made here, and so the expected target of their replies. Its port is
// also the one a subscribe without an argument takes.
const ReplyTarget kSender{"127.0.0.1", 40000};
constexpr int kRows = 10;

// Ten rows at row 0, with the animation not started, so the state reads "waiting" until a
// transport command. The rate of 30 is the one the status test expects.
VisualizerState loadedState() {
    VisualizerState state = tableOfRows(kRows);
    state.playbackFps = 30.0;
    return state;
}

// Everything a command can change, for comparing before and after.
struct Snapshot {
    // The members are filled by position in snapshot(). A new one has to be added in the same
    // place there and compared in operator== too, or a change to it goes unseen.
    std::vector<PointRow> table;
    // One more than the number of rows in the table: a loaded file of two rows leaves 3 here.
    int rowCount;
    double fps;
    int row;
    bool started;
    bool paused, ended;
    LoopMode loop;
    ClockMode clock;
    Direction direction;
    std::string file;
    // Just the count, so a subscriber replaced by another would not show.
    std::size_t subscribers;
    bool operator==(const Snapshot& o) const {
        return table == o.table && rowCount == o.rowCount && fps == o.fps && row == o.row && started == o.started &&
               paused == o.paused && ended == o.ended && loop == o.loop && clock == o.clock &&
               direction == o.direction && file == o.file && subscribers == o.subscribers;
    }
};

// Stands in for the controller's reply channel and fails the test as soon as something is sent
// there, so a load asked for by a player command cannot answer the controller unnoticed.
class NoCoreReplies : public ReplySender {
public:
    bool setup(const std::string&, int) override { return false; }
    bool targetsLoopback() const override { return false; }
    void sendMessage(const ofxOscMessage&) override { ADD_FAILURE() << "a Done reply from a player command"; }
};

class PlayerCommands : public ::testing::Test {
protected:
    Snapshot snapshot() const {
        return {visualizer.pointTable,
                visualizer.rowCount,
                visualizer.playbackFps,
                visualizer.currentRow,
                visualizer.animationStarted,
                player.paused,
                player.ended,
                player.loop,
                player.clock,
                player.direction,
                player.file,
                player.subscribers.all().size()};
    }

    // Dispatches and gives the replies it caused; a load it started is waited for and
    // put in place, as the next update hooks would.
    std::vector<RecordingReplies::Sent> send(const std::string& address, const std::vector<Arg>& args = {}) {
        return sendMessage(makeMessage(address, args, kSender));
    }

    std::vector<RecordingReplies::Sent> sendMessage(const ofxOscMessage& message) {
        // Cleared first, so the returned log holds the replies to this message and nothing from
        // the one before.
        replies.log.clear();
        PlayerContext context{visualizer, player, replies, registry, settings, nowMicros};
        dispatchPlayerMessage(message, context);
        // Must come before the log is returned: a load's done or fail is not there until the load
        // has finished.
        finishWhenDone(loading.loads, visualizer, coreReplies);
        return replies.log;
    }

    // The one reply of a command: done or fail with its values.
    RecordingReplies::Sent reply(const std::string& address, const std::vector<Arg>& args = {}) {
        // Expects exactly one reply. With none it returns an empty one, so the test goes on to
        // report the mismatch instead of reading past the end.
        const auto sent = send(address, args);
        EXPECT_EQ(sent.size(), 1u) << address;
        return sent.empty() ? RecordingReplies::Sent{} : sent.back();
    }

    // Declared before the session, which is built from it and from replies; the references that
    // follow point into the session and so must come after it.
    VisualizerState visualizer = loadedState();
    // The controller's Done replies: no load of these tests sends one.
    NoCoreReplies coreReplies;
    RecordingReplies replies;
    Session session{visualizer, replies};
    PlayerState& player = session.player;
    LaunchSettings& settings = session.launch;
    LoadingState& loading = session.loading;
    const PlayerRegistry& registry = session.registry;
    // Time is a plain number the tests move by hand, so nothing here depends on the real clock.
    int64_t nowMicros = 1000000;
    TempDir dir;
};

// Lets a braced list stand inside the EXPECT macros, where the preprocessor would otherwise split
// it at its commas.
std::vector<ReplyValue> values(std::initializer_list<ReplyValue> list) { return list; }

TEST_F(PlayerCommands, EachCommandIsDoneWithItsValuesAndEffect) {
    // The steps in numbers, on ten rows: from 0 by 1 to 1, by 3 to 4, by -2.4, rounded to -2, to
    // 2, and by -5 to -3, which wraps to 7. Seeks do not wrap: 99 ends on row 9 and -3 on row 0. A
    // fraction is taken of the last row's index: 0.5 of 9 is 4.5, which gives row 5.
    struct Case {
        std::string address;
        std::vector<Arg> args;
        std::vector<ReplyValue> done;  // after the command word
    };
    // In order: each case starts from the state the previous ones left.
    const Case cases[] = {
        {"/pathorb/pause", {}, {std::string("paused")}},
        {"/pathorb/play", {}, {std::string("playing")}},
        {"/pathorb/toggle", {}, {std::string("paused")}},
        {"/pathorb/toggle", {}, {std::string("playing")}},
        {"/pathorb/step", {}, {int32_t{1}}},
        {"/pathorb/step", {int32_t{3}}, {int32_t{4}}},
        {"/pathorb/step", {-2.4f}, {int32_t{2}}},
        {"/pathorb/step", {int32_t{-5}}, {int32_t{7}}},  // loop mode wraps
        {"/pathorb/seek", {int32_t{5}}, {int32_t{5}}},
        {"/pathorb/seek", {int32_t{99}}, {int32_t{9}}},    // clamped to the last
        {"/pathorb/seek", {-3.0f}, {int32_t{0}}},          // and to the first
        {"/pathorb/seek", {6.6f}, {int32_t{7}}},           // rounded
        {"/pathorb/seek/fraction", {0.5f}, {int32_t{5}}},  // of rows 0..9: 4.5 rounds away from 0
        {"/pathorb/seek/fraction", {int32_t{1}}, {int32_t{9}}},
        {"/pathorb/stop", {}, {std::string("paused")}},
        {"/pathorb/rate", {int32_t{12}}, {12.0f}},
        {"/pathorb/rate", {0.5f}, {0.5f}},
        {"/pathorb/direction", {std::string("backward")}, {std::string("backward")}},
        {"/pathorb/loop", {std::string("pingpong")}, {std::string("pingpong")}},
        {"/pathorb/clock", {std::string("exact")}, {std::string("exact")}},
        {"/pathorb/subscribe", {}, {int32_t{kSender.port}}},
        {"/pathorb/subscribe", {9000.0f}, {int32_t{9000}}},
        {"/pathorb/unsubscribe", {int32_t{9000}}, {int32_t{9000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const auto sent = reply(c.address, c.args);
        EXPECT_EQ(sent.target, kSender);
        EXPECT_EQ(sent.address, "/pathorb/done");
        // The first value names the command, as the address without its "/pathorb/" prefix; a
        // client can tell by it which of its messages is answered.
        std::vector<ReplyValue> expected = {commandWord(c.address)};
        expected.insert(expected.end(), c.done.begin(), c.done.end());
        EXPECT_EQ(sent.values, expected);
    }
    // The end state checks that the commands did what they replied. Stop went back to row 0 and
    // left the player paused, and the later commands did not move the row.
    EXPECT_EQ(visualizer.currentRow, 0);
    EXPECT_EQ(visualizer.playbackFps, 0.5);
    EXPECT_TRUE(player.paused);
    EXPECT_EQ(player.direction, Direction::backward);
    EXPECT_EQ(player.loop, LoopMode::pingpong);
    EXPECT_EQ(player.clock, ClockMode::exact);
    // Two were added, the sender's own port and 9000, and the second was taken out again.
    ASSERT_EQ(player.subscribers.all().size(), 1u);
    EXPECT_EQ(player.subscribers.all()[0], kSender);
}

TEST_F(PlayerCommands, TransportLeavesWaitingAndStartResumesAPause) {
    // Waiting and paused are different states: waiting means the animation has not started. Pause
    // starts it and holds it at once, while a seek moves the row and leaves the player waiting.
    ASSERT_FALSE(visualizer.animationStarted);
    send("/pathorb/seek", {int32_t{3}});
    EXPECT_FALSE(visualizer.animationStarted) << "a seek alone does not start the scene";
    send("/pathorb/pause");
    EXPECT_TRUE(visualizer.animationStarted);
    EXPECT_STREQ(playbackStateName(visualizer, player), "paused");

    // The controller's Start, through the core's handler and the player's follow-up.
    RecordingCoreReplies coreReplies(visualizer);
    PlayerContext context{visualizer, player, replies, registry, settings, nowMicros};
    // Two steps in this order: the core's handler acts on the message and returns which command it
    // was, then the player follows that command and drops its own pause. Without the second step
    // the player would stay paused after a Start.
    followCoreCommand(handleCommand(makeMessage("localhost", {std::string("Start")}, kSender), visualizer, coreReplies),
                      context);
    EXPECT_STREQ(playbackStateName(visualizer, player), "playing");
}

TEST_F(PlayerCommands, BadInputIsRefusedWithTheStateUnchanged) {
    dir.write("bad.csv", "1,2,3\n4,five,6\n");
    dir.write("empty.csv", "\n\n");
    // Another peer is subscribed, so the refused unsubscribe shows that the sender itself is
    // looked for, and the count in the snapshot has something to lose.
    player.subscribers.add({"127.0.0.1", 1});
    struct Case {
        std::string address;
        std::vector<Arg> args;
        // A part is enough, since some of the full reasons also hold details such as the system's
        // error text.
        std::string reasonPart;  // the reason holds this
    };
    // These reach the player as float arguments of the right type, so it is the value that is
    // refused and not the kind of argument.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"/pathorb/bogus", {}, "unknown address /pathorb/bogus"},
        {"/pathorb/", {}, "unknown address"},
        {"/pathorb/seek/fraction/x", {0.5f}, "unknown address"},
        {"/pathorb/seek", {}, "expects a number, got 0"},
        {"/pathorb/play", {int32_t{1}}, "expects no arguments, got 1"},
        {"/pathorb/step", {int32_t{1}, int32_t{2}}, "got 2"},
        {"/pathorb/load", {}, "expects a string"},
        {"/pathorb/seek", {std::string("3")}, "argument 1 must be a number, got string"},
        {"/pathorb/loop", {int32_t{1}}, "argument 1 must be a string, got int32"},
        {"/pathorb/load", {std::string("a.csv"), std::string("fast")}, "argument 2 must be a number"},
        {"/pathorb/rate", {nan}, "finite"},
        {"/pathorb/rate", {inf}, "finite"},
        {"/pathorb/seek", {-inf}, "finite"},
        {"/pathorb/step", {3e9f}, "32-bit"},
        {"/pathorb/rate", {0.0f}, "greater than 0"},
        {"/pathorb/rate", {int32_t{-4}}, "greater than 0"},
        {"/pathorb/load", {std::string(dir.file("bad.csv")), -1.0f}, "greater than 0"},
        {"/pathorb/seek/fraction", {1.01f}, "from 0 to 1"},
        {"/pathorb/seek/fraction", {int32_t{-1}}, "from 0 to 1"},
        {"/pathorb/direction", {std::string("sideways")}, "\"forward\" or \"backward\""},
        {"/pathorb/loop", {std::string("Loop")}, "\"loop\", \"once\" or \"pingpong\""},
        {"/pathorb/clock", {std::string("")}, "\"frames\", \"exact\" or \"time\""},
        {"/pathorb/subscribe", {int32_t{0}}, "1 to 65535"},
        {"/pathorb/subscribe", {int32_t{70000}}, "1 to 65535"},
        {"/pathorb/subscribe", {9000.5f}, "1 to 65535"},
        {"/pathorb/unsubscribe", {}, "127.0.0.1:40000 is not subscribed"},
        {"/pathorb/load", {std::string("")}, "empty"},
        {"/pathorb/load", {dir.file("missing.csv")}, dir.file("missing.csv") + ": cannot be opened"},
        {"/pathorb/load", {dir.file("")}, "cannot be read"},  // a directory
        {"/pathorb/load", {dir.file("bad.csv")}, dir.file("bad.csv") + ": line 2: \"4,five,6\""},
        {"/pathorb/load", {dir.file("empty.csv")}, dir.file("empty.csv") + ": holds no row"},
    };
    // Moves the state away from its defaults, so a refused command that reset the row or the pause
    // would show.
    send("/pathorb/pause");
    send("/pathorb/seek", {int32_t{4}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address + " " + c.reasonPart);
        // Taken anew for each case, so a failure points at the case that changed something. The
        // load with the rate -1 also names a bad file, and its reason is about the rate: the rate
        // is checked before the file's lines are reported.
        const Snapshot before = snapshot();
        const auto sent = reply(c.address, c.args);
        EXPECT_EQ(sent.target, kSender);
        EXPECT_EQ(sent.address, "/pathorb/fail");
        // A refusal holds two values, the command word and the reason. The size is asserted,
        // because both are read by index below.
        ASSERT_EQ(sent.values.size(), 2u);
        EXPECT_EQ(sent.values[0], ReplyValue(commandWord(c.address)));
        EXPECT_NE(std::get<std::string>(sent.values[1]).find(c.reasonPart), std::string::npos)
            << std::get<std::string>(sent.values[1]);
        EXPECT_TRUE(snapshot() == before);
    }
}

TEST_F(PlayerCommands, WithoutRowsStepAndSeekAreRefused) {
    // Assigned in place, since the session and the fixture refer to this object.
    visualizer = VisualizerState();
    for (const char* address : {"/pathorb/step", "/pathorb/seek", "/pathorb/seek/fraction"}) {
        // One number fits all three commands, so the refusal comes from the missing rows and not
        // from the arguments.
        const auto sent = reply(address, {int32_t{0}});
        EXPECT_EQ(sent.address, "/pathorb/fail") << address;
        EXPECT_EQ(sent.values.back(), ReplyValue(std::string("no rows loaded")));
    }
}

TEST_F(PlayerCommands, SixteenSubscribersAtMost) {
    for (int port = 1; port <= 16; ++port) EXPECT_EQ(reply("/pathorb/subscribe", {port}).address, "/pathorb/done");
    // With sixteen there already, a subscriber on the list is still answered with done and takes
    // no second slot. A new port finds the list full.
    EXPECT_EQ(reply("/pathorb/subscribe", {int32_t{16}}).address, "/pathorb/done") << "the same one again";
    const auto refused = reply("/pathorb/subscribe", {int32_t{17}});
    EXPECT_EQ(refused.address, "/pathorb/fail");
    EXPECT_EQ(refused.values.back(), ReplyValue(std::string("already 16 subscribers")));
    EXPECT_EQ(player.subscribers.all().size(), 16u);
}

TEST_F(PlayerCommands, StatusIsOneReplyOfKeyValuePairs) {
    // The row moves while the state stays "waiting", so the reply shows a row of 3 without a
    // started animation.
    send("/pathorb/seek", {int32_t{3}});
    const auto sent = send("/pathorb/status");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].address, "/pathorb/status");
    EXPECT_EQ(sent[0].target, kSender);
    // The order of these pairs is part of the check. "rows" gives the ten rows themselves, not the
    // row count of the state, which is one higher.
    const std::vector<ReplyValue> start = {std::string("state"),     std::string("waiting"),
                                           std::string("row"),       int32_t{3},
                                           std::string("rows"),      int32_t{kRows},
                                           std::string("rate"),      30.0f,
                                           std::string("achieved"),  0.0f,
                                           std::string("direction"), std::string("forward"),
                                           std::string("loop"),      std::string("loop"),
                                           std::string("clock"),     std::string("frames"),
                                           std::string("file"),      std::string("")};
    // Guards the next line, which would read past the end of a shorter reply.
    ASSERT_GE(sent[0].values.size(), start.size());
    EXPECT_EQ(std::vector<ReplyValue>(sent[0].values.begin(), sent[0].values.begin() + start.size()), start);
    // Pairs of other extensions follow: always a string key before a value.
    EXPECT_EQ(sent[0].values.size() % 2, 0u);
    // Walks the keys at the even places, so a lone value among the extensions' pairs would shift
    // the rest and show up.
    for (std::size_t key = 0; key < sent[0].values.size(); key += 2) {
        EXPECT_TRUE(std::holds_alternative<std::string>(sent[0].values[key]));
    }
}

TEST_F(PlayerCommands, PingAndNamespace) {
    const auto pong = send("/pathorb/ping");
    ASSERT_EQ(pong.size(), 1u);
    EXPECT_EQ(pong[0].address, "/pathorb/pong");
    EXPECT_TRUE(pong[0].values.empty());

    const auto entries = send("/pathorb/namespace");
    const auto& table = registry.commands.commands();
    // One entry for each command in the table, then the done reply that closes the list and tells
    // how many entries came before it.
    ASSERT_EQ(entries.size(), table.size() + 1);
    for (std::size_t index = 0; index < table.size(); ++index) {
        EXPECT_EQ(entries[index].address, "/pathorb/namespace");
        ASSERT_EQ(entries[index].values.size(), 3u);
        EXPECT_EQ(entries[index].values[0], ReplyValue(table[index].address));
    }
    // These two read fixed places of the table: load must stay the first command and play the
    // second, or the expected type tags belong to another command.
    EXPECT_EQ(entries[1].values[1], ReplyValue(std::string(",")));                   // play
    EXPECT_EQ(entries[0].values[1], ReplyValue(std::string(",s|,si|,sf|,sh|,sd")));  // load
    EXPECT_EQ(entries.back().address, "/pathorb/done");
    EXPECT_EQ(entries.back().values, values({std::string("namespace"), int32_t(table.size())}));
}

TEST_F(PlayerCommands, LoadReplacesTheTableOnlyWhenItSucceeds) {
    // Separated by tabs, with a header and one blank line: two rows are read and two lines
    // skipped, the two numbers in the done reply.
    dir.write("tab.tsv", "x\ty\tz\n1\t2\t3\n\n4\t5\t6\n");
    const auto done = reply("/pathorb/load", {dir.file("tab.tsv"), int32_t{24}});
    // The file has a header: its done says which columns it read.
    EXPECT_EQ(done.values, values({std::string("load"), int32_t{2}, int32_t{2}, std::string("x=x,y=y,z=z")}));
    // The old ten rows are gone, and the new ones are numbered from 1 again.
    EXPECT_EQ(visualizer.pointTable, (std::vector<PointRow>{{1, 1, 2, 3}, {2, 4, 5, 6}}));
    EXPECT_EQ(visualizer.rowCount, 3);
    EXPECT_EQ(visualizer.maxZ, 6);
    EXPECT_EQ(visualizer.playbackFps, 24);
    EXPECT_EQ(player.file, dir.file("tab.tsv"));

    // The rate of 5 comes with a file that does not exist. It may be taken over only with the
    // table, so the 24 of the load before must remain.
    const auto kept = reply("/pathorb/load", {std::string(dir.file("absent.csv")), int32_t{5}});
    EXPECT_EQ(kept.address, "/pathorb/fail");
    EXPECT_EQ(visualizer.rowCount, 3);
    EXPECT_EQ(visualizer.playbackFps, 24) << "the rate of a failed load is not taken";
}

TEST_F(PlayerCommands, ListeningBeyondLoopbackConfinesNamedLoads) {
    dir.write("in.csv", "1,2,3\n");
    // Set after the session was built, so the command has to look at the address when it runs.
    settings.listenAddress = "0.0.0.0";
    // An absolute path, a step up at the start, a step up hidden behind a folder and a bare step
    // up. "a/../../in.csv" goes down once and up twice, so it ends outside. The file in.csv
    // exists, so a missing file does not explain the first refusal.
    for (const std::string& path :
         {dir.file("in.csv"), std::string("../in.csv"), std::string("a/../../in.csv"), std::string("..")}) {
        const auto sent = reply("/pathorb/load", {path});
        EXPECT_EQ(sent.address, "/pathorb/fail") << path;
    }
    // The fixture's ten rows are still in place, with a row count of 11.
    EXPECT_EQ(visualizer.rowCount, kRows + 1);
    // Names that merely hold two dots are no way out.
    const auto sent = reply("/pathorb/load", {std::string("no..such.csv")});
    EXPECT_NE(std::get<std::string>(sent.values.back()).find("cannot be opened"), std::string::npos);

    settings.listenAddress = "127.0.0.2";
    EXPECT_EQ(reply("/pathorb/load", {dir.file("in.csv")}).address, "/pathorb/done") << "loopback: not confined";
}

TEST_F(PlayerCommands, CoreCommandsFollowedByThePlayer) {
    PlayerContext context{visualizer, player, replies, registry, settings, nowMicros};
    player.paused = true;
    // Called without the core's handler, so what changes here is the player's own part alone:
    // start lifts the pause, file takes over the name of the core's point file, and a goto clears
    // the ended mark.
    followCoreCommand(CoreCommand::start, context);
    EXPECT_FALSE(player.paused);
    followCoreCommand(CoreCommand::file, context);
    EXPECT_EQ(player.file, "3dpoints.csv");
    player.ended = true;
    followCoreCommand(CoreCommand::gotoRow, context);
    EXPECT_FALSE(player.ended);
    // The player says nothing to its own clients here.
    EXPECT_TRUE(replies.log.empty());
}

TEST(AcceptedTypeTags, SignaturesExpandToTheirTypeTags) {
    // Each alternative starts with a comma, as an OSC type tag string does, so no arguments at all
    // is a lone comma.
    EXPECT_EQ(acceptedTypeTags(""), ",");
    // One "n" stands for four number types: int32, float, int64 and double.
    EXPECT_EQ(acceptedTypeTags("n"), ",i|,f|,h|,d");
    // Brackets make an argument optional, which adds the form without it in front.
    EXPECT_EQ(acceptedTypeTags("[n]"), ",|,i|,f|,h|,d");
    EXPECT_EQ(acceptedTypeTags("s"), ",s");
    // A flag may be any number type as well as the OSC true and false, which carry no data beyond
    // their tags.
    EXPECT_EQ(acceptedTypeTags("b"), ",i|,f|,h|,d|,T|,F");
    // The string comes first, then one of four number types, which gives four forms; the optional
    // string at the end doubles them to eight.
    EXPECT_EQ(acceptedTypeTags("sn[s]"), ",si|,sf|,sh|,sd|,sis|,sfs|,shs|,sds");
    // The rest are numbers: any count of them after the letters.
    EXPECT_EQ(acceptedTypeTags("n*"), ",i*|,f*|,h*|,d*");
    EXPECT_EQ(acceptedTypeTags("*"), ",*");
}

TEST(SignatureMismatch, TheRestAreNumbersOfAnyCount) {
    struct Case {
        // In a signature the star takes any count of further numbers, none included; without it
        // the count must match. An empty mismatch means the arguments fit.
        const char* signature;
        std::vector<Arg> args;
        std::string mismatch;
    };
    const Case cases[] = {
        {"n*", {int32_t{3}}, ""},
        {"n*", {int32_t{3}, 1.0f, int32_t{2}, 3.0f}, ""},
        {"n*", {}, "expects a number, then numbers, got 0"},
        {"n*", {int32_t{3}, 1.0f, std::string("x")}, "argument 3 must be a number, got string"},
        {"*", {}, ""},
        {"*", {std::string("x")}, "argument 1 must be a number, got string"},
        {"n", {1.0f, 2.0f}, "expects a number, got 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signature);
        EXPECT_EQ(signatureMismatch(c.signature, makeMessage("/pathorb/x", c.args, kSender)), c.mismatch);
    }
    ofxOscMessage infinite = makeMessage("/pathorb/x", {int32_t{3}}, kSender);
    // The infinity is in the part the star covers, and its place in the message is still named:
    // the rest is checked for finite values as the named arguments are.
    infinite.addDoubleArg(std::numeric_limits<double>::infinity());
    EXPECT_EQ(signatureMismatch("n*", infinite), "argument 2 must be a finite number");
}

// A message of one argument of each kind a client may send.
struct TypedArgument {
    const char* name;
    // A plain function pointer, so the lambdas in the table below may not capture anything.
    void (*add)(ofxOscMessage&);
};

TEST_F(PlayerCommands, EveryArgumentTypeIsTakenOrRefusedByName) {
    send("/pathorb/pause");
    struct Case {
        std::string address;
        TypedArgument argument;
        // Compared whole, unlike the reason parts of the test above: a changed wording of a
        // refusal has to be changed here too.
        ReplyValue expected;  // the done reply's value, or the fail reply's reason
        bool done;
    };
    // Some values are chosen to catch narrowing. 2^32 + 9000 would be port 9000 if cut to 32 bits,
    // and 2^33 would be a step of 0. 1e39 is finite as a double but beyond the largest float,
    // about 3.4e38, and is refused as not finite.
    const Case cases[] = {
        {"/pathorb/seek", {"h", [](ofxOscMessage& m) { m.addInt64Arg(6); }}, int32_t{6}, true},
        {"/pathorb/seek", {"d", [](ofxOscMessage& m) { m.addDoubleArg(2.6); }}, int32_t{3}, true},
        {"/pathorb/step",
         {"h", [](ofxOscMessage& m) { m.addInt64Arg(int64_t{1} << 33); }},
         std::string("must lie within the 32-bit range"),
         false},
        {"/pathorb/seek",
         {"d", [](ofxOscMessage& m) { m.addDoubleArg(-3e9); }},
         std::string("must lie within the 32-bit range"),
         false},
        {"/pathorb/rate",
         {"d", [](ofxOscMessage& m) { m.addDoubleArg(1e39); }},
         std::string("argument 1 must be a finite number"),
         false},
        {"/pathorb/rate",
         {"d", [](ofxOscMessage& m) { m.addDoubleArg(-std::numeric_limits<double>::infinity()); }},
         std::string("argument 1 must be a finite number"),
         false},
        {"/pathorb/rate", {"d", [](ofxOscMessage& m) { m.addDoubleArg(0.25); }}, 0.25f, true},
        {"/pathorb/subscribe",
         {"h", [](ofxOscMessage& m) { m.addInt64Arg((int64_t{1} << 32) + 9000); }},
         std::string("the port must be a whole number from 1 to 65535"),
         false},
        {"/pathorb/view/overlay", {"T", [](ofxOscMessage& m) { m.addBoolArg(true); }}, int32_t{1}, true},
        {"/pathorb/view/overlay", {"F", [](ofxOscMessage& m) { m.addBoolArg(false); }}, int32_t{0}, true},
        {"/pathorb/view/overlay", {"d", [](ofxOscMessage& m) { m.addDoubleArg(1.0); }}, int32_t{1}, true},
        {"/pathorb/view/overlay",
         {"s", [](ofxOscMessage& m) { m.addStringArg("on"); }},
         std::string("argument 1 must be a flag, got string"),
         false},
        {"/pathorb/watch", {"F", [](ofxOscMessage& m) { m.addBoolArg(false); }}, int32_t{0}, true},
        {"/pathorb/seek",
         {"T", [](ofxOscMessage& m) { m.addBoolArg(true); }},
         std::string("argument 1 must be a number, got true"),
         false},
        {"/pathorb/seek",
         {"N", [](ofxOscMessage& m) { m.addUnsupportedArg('N'); }},
         std::string("argument 1 must be a number, got nil"),
         false},
        {"/pathorb/seek",
         {"b", [](ofxOscMessage& m) { m.addUnsupportedArg('b'); }},
         std::string("argument 1 must be a number, got blob"),
         false},
        {"/pathorb/loop",
         {"S", [](ofxOscMessage& m) { m.addUnsupportedArg('S'); }},
         std::string("argument 1 must be a string, got symbol"),
         false},
        {"/pathorb/status",
         {"t", [](ofxOscMessage& m) { m.addUnsupportedArg('t'); }},
         std::string("expects no arguments, got 1"),
         false},
        {"/pathorb/seek",
         {"no type tags", [](ofxOscMessage& m) { m.setDecodeFault("the message has no type tag string"); }},
         std::string("the message has no type tag string"),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address + " " + c.argument.name);
        // Made without arguments, then the case adds its own, because these kinds go beyond what
        // the list of arguments is used for elsewhere.
        ofxOscMessage message = makeMessage(c.address, {}, kSender);
        c.argument.add(message);
        const Snapshot before = snapshot();
        const auto sent = sendMessage(message);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].address, c.done ? "/pathorb/done" : "/pathorb/fail");
        EXPECT_EQ(sent[0].values, values({commandWord(c.address), c.expected}));
        // A done may change the state, and the later cases start from there; a refusal may not.
        if (!c.done) {
            EXPECT_TRUE(snapshot() == before);
        }
    }
}

TEST_F(PlayerCommands, RowIsReportedAsDrawn) {
    send("/pathorb/subscribe");
    send("/pathorb/pause");
    PlayerContext context{visualizer, player, replies, registry, settings, nowMicros};
    // Takes in the state and the row as they are now, so the publishing in the loop has just the
    // row's change to report.
    publishPlayerChanges(context);
    // Where a Goto beyond the table leaves the row, and below it.
    for (const auto& [row, drawn] : {std::pair{1003, 3}, std::pair{-2, kRows - 2}}) {
        // The row is set past the table's ends on purpose. It is reported modulo the ten rows:
        // 1003 becomes 3 and -2 becomes 8.
        visualizer.currentRow = row;
        replies.log.clear();
        // Moves the fixture's time and the context's copy together by one second, since send()
        // builds its own context from the fixture's.
        context.nowMicros = nowMicros += 1000000;
        publishPlayerChanges(context);
        ASSERT_EQ(replies.log.size(), 1u);
        EXPECT_EQ(replies.log[0].address, "/pathorb/row");
        EXPECT_EQ(replies.log[0].values, values({int32_t{drawn}}));
        const auto status = send("/pathorb/status");
        ASSERT_EQ(status.size(), 1u);
        // Place 3 is the row's value, after the state's key and value and the row's key. The push
        // and the status must agree on the row.
        EXPECT_EQ(status[0].values[3], ReplyValue(int32_t{drawn}));
    }
}

// Keeps what is sent and refuses what is sent to the ports listed.
class RefusingReplies : public RecordingReplies {
public:
    // Logs the message even when the port refuses it, so the log tells what was sent and not what
    // arrived. A refusal is noted aside and does not show to the caller until it asks.
    void send(const ReplyTarget& target, const ofxOscMessage& message) override {
        RecordingReplies::send(target, message);
        if (std::find(closed.begin(), closed.end(), target.port) != closed.end()) refused.push_back(target);
    }
    std::vector<ReplyTarget> takeRefusedTargets() override {
        std::vector<ReplyTarget> taken;
        // The swap empties the list, so a refusal is handed out once.
        taken.swap(refused);
        return taken;
    }
    std::vector<int> closed;
    std::vector<ReplyTarget> refused;
};

TEST_F(PlayerCommands, SubscribersThatRefuseArePushedNoMore) {
    RefusingReplies refusing;
    PlayerContext context{visualizer, player, refusing, registry, settings, nowMicros};
    // Dispatches and then publishes on the one context, as a frame would. The log holds the
    // command's own reply first and the pushes to subscribers after it, which is why the checks
    // below read the element at 0.
    const auto dispatch = [&](const std::string& address, const std::vector<Arg>& args = {}) {
        refusing.log.clear();
        dispatchPlayerMessage(makeMessage(address, args, kSender), context);
        publishPlayerChanges(context);
        return refusing.log;
    };
    // Fills the list to its limit directly, without a subscribe message for each port.
    for (int port = 1; port <= 16; ++port) player.subscribers.add({kSender.host, port});
    refusing.closed = {1, 2, 3, 5, 8, 13};
    publishPlayerChanges(context);
    dispatch("/pathorb/play");
    // The refusals are still waiting here: they are taken at the next message, before its answer
    // is made, so the status that follows already counts without them.
    EXPECT_EQ(refusing.refused.size(), 6u) << "each gone subscriber refused the state push";
    const auto status = dispatch("/pathorb/status");
    const auto& pairs = status.at(0).values;
    // Looked up by its key, because this pair is not among the first ones whose places are fixed.
    const auto key = std::find(pairs.begin(), pairs.end(), ReplyValue(std::string("subscribers")));
    ASSERT_NE(key, pairs.end());
    // Sixteen less the six closed ports.
    EXPECT_EQ(*(key + 1), ReplyValue(int32_t{10}));
    std::vector<int> ports;
    for (const ReplyTarget& target : player.subscribers.all()) ports.push_back(target.port);
    // Those that remain keep the order in which they were added.
    EXPECT_EQ(ports, (std::vector<int>{4, 6, 7, 9, 10, 11, 12, 14, 15, 16}));
    // The slots are free again, and the gone are pushed nothing more.
    EXPECT_EQ(dispatch("/pathorb/subscribe", {int32_t{1}}).at(0).address, "/pathorb/done");
    // Port 2 would now accept again, so a push to it would mean that it was still on the list.
    refusing.closed.clear();
    for (const auto& sent : dispatch("/pathorb/pause")) EXPECT_NE(sent.target.port, 2);
}

}  // namespace
