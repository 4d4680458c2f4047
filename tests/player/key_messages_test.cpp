// Each key of the window against the message a peer sends for it: from the same start,
// the press and the message leave the same state, with and without named paths.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "paths/pathCommands.h"
#include "player/dispatch.h"
#include "player/playerState.h"
#include "player/registry.h"
#include "player/transport.h"
#include "recording_replies.h"
#include "session.h"
#include "state.h"

namespace {

using Argument = std::variant<int32_t, float, std::string>;

struct Sent {
    std::string address;
    std::vector<Argument> arguments;
};

// By each key's name in --help, the message a peer sends for it, as README's table of
// the namespace reads, from the start below: rate 16, loop mode "loop", trail off,
// overlay hidden, orbit camera, the follow camera on the main path.
const std::map<std::string, Sent> kMessageOfKey = {
    {"Space", {"/pathorb/toggle", {}}},
    {"Left", {"/pathorb/step", {-1}}},
    {"Right", {"/pathorb/step", {1}}},
    {"Shift+Left", {"/pathorb/step", {-10}}},
    {"Shift+Right", {"/pathorb/step", {10}}},
    {"Home", {"/pathorb/seek", {0}}},
    {"End", {"/pathorb/seek/fraction", {1.0f}}},
    {"+", {"/pathorb/rate", {20.0f}}},
    {"-", {"/pathorb/rate", {12.0f}}},
    {"L", {"/pathorb/loop", {std::string("once")}}},
    {"A", {"/pathorb/range/start", {}}},
    {"B", {"/pathorb/range/end", {}}},
    {"X", {"/pathorb/range", {}}},
    {"T", {"/pathorb/view/trail", {200}}},
    {"H", {"/pathorb/view/overlay", {1}}},
    {"C", {"/pathorb/view/camera", {std::string("follow")}}},
    {"0", {"/pathorb/view/orbit/reset", {}}},
    // With no path "a" the message is refused and the key follows the main path again:
    // either way the main path stays followed.
    {"F", {"/pathorb/path/follow", {std::string("a")}}},
};

constexpr int kRows = 40;
constexpr int kWidth = 1000;
constexpr int kHeight = 960;

struct Start {
    const char* name;
    bool mainPath;
    bool namedPath;
};

const Start kStarts[] = {
    {"main path alone", true, false},
    {"main path and a named path", true, true},
    {"named path alone", false, true},
};

PathTable pathRows(int rows) {
    PathTable table;
    for (int row = 0; row < rows; ++row) table.rows.push_back({double(row + 1), double(row), 1, 0});
    table.maxima = {double(rows), 1, 1};
    return table;
}

// One program at the start: a main path playing in the middle of an A-B range, a named
// path that starts later and turns round, the orbit camera turned by a drag.
class Program {
public:
    explicit Program(const Start& start) {
        visualizer.playbackFps = 16.0;
        visualizer.animationStarted = true;
        if (start.mainPath) {
            for (int row = 0; row < kRows; ++row) visualizer.pointTable.push_back({double(row + 1), double(row), 0, 0});
            visualizer.rowCount = kRows + 1;
            visualizer.currentRow = 20;
            session.player.range = RowRange{5, 30};
        }
        if (start.namedPath) {
            NamedPath& path = session.paths.install("a", pathRows(kRows));
            path.timing.offsetSeconds = 0.5;
            path.timing.loop = LoopMode::pingpong;
        }
        PlayerContext context = session.context(0);
        followMainRow(session.paths, context);
        session.player.playClock.setSeconds(1.5, visualizer.playbackFps);
        session.view.settings.camera = CameraMode::orbit;
        session.view.mousePressed(100, 100, 0);
        session.view.mouseDragged(160, 130);
        session.view.mouseReleased(0);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    void press(int key, bool shift) {
        PlayerContext context = session.context(0);
        ASSERT_TRUE(session.registry.keys.handle(key, shift, context));
        settle(context);
    }

    void send(const Sent& sent) {
        ofxOscMessage message;
        message.setAddress(sent.address);
        message.setRemoteEndpoint("127.0.0.1", 9000);
        for (const Argument& argument : sent.arguments) {
            if (const int32_t* number = std::get_if<int32_t>(&argument)) {
                message.addIntArg(*number);
            } else if (const float* real = std::get_if<float>(&argument)) {
                message.addFloatArg(*real);
            } else {
                message.addStringArg(std::get<std::string>(argument));
            }
        }
        PlayerContext context = session.context(0);
        dispatchPlayerMessage(message, context);
        settle(context);
    }

    // Everything a key may change, as words: rows, transport, rate, range, the clock, the
    // named paths' modes and rows on it, the view's settings and the camera's pose.
    std::string state() {
        const PlayerState& player = session.player;
        std::ostringstream out;
        out.precision(17);
        out << "row " << visualizer.currentRow << ", " << playbackStateName(visualizer, player) << ", rate "
            << visualizer.playbackFps << ", loop " << loopModeName(player.loop) << ", return leg " << player.onReturnLeg
            << ", range ";
        if (player.range) {
            out << player.range->first << "-" << player.range->last;
        } else {
            out << "none";
        }
        out << ", clock " << player.playClock.seconds(visualizer.playbackFps) << " s";
        for (const NamedPath& path : session.paths.paths) {
            out << ", path " << path.id << " " << loopModeName(path.timing.loop) << " at row " << path.place.row << " "
                << pathPhaseName(path.place.phase);
        }
        const ViewSettings& view = session.view.settings;
        out << ", follows \"" << session.paths.followed << "\", trail " << view.trailRows << ", overlay "
            << view.overlay << ", camera " << cameraModeName(view.camera);
        if (const auto pose = session.view.aimCamera(visualizer, kWidth, kHeight)) {
            out << " from " << pose->eye[0] << " " << pose->eye[1] << " " << pose->eye[2];
        }
        return out.str();
    }

    VisualizerState visualizer;
    RecordingReplies replies;
    Session session{visualizer, replies};

private:
    // As the frame does after each message, and the window after a key.
    void settle(PlayerContext& context) {
        followMainRow(session.paths, context);
        advancePaths(session.paths, context);
    }
};

TEST(KeyMessages, EachKeyDoesWhatItsMessageDoes) {
    const std::vector<KeyBinding> bindings = [] {
        VisualizerState visualizer;
        RecordingReplies replies;
        const Session session(visualizer, replies);
        return session.registry.keys.bindings();
    }();
    for (const KeyBinding& binding : bindings) {
        const auto sent = kMessageOfKey.find(binding.name);
        ASSERT_NE(sent, kMessageOfKey.end()) << binding.name << " has no message here to compare with";
        for (const Start& start : kStarts) {
            for (const int key : binding.keys) {
                SCOPED_TRACE(binding.name + " (key " + std::to_string(key) + "), " + start.name);
                Program pressed(start);
                Program messaged(start);
                const std::string before = pressed.state();
                pressed.press(key, binding.shift == ShiftRule::held);
                messaged.send(sent->second);
                EXPECT_EQ(pressed.state(), messaged.state());
                // From this start every key changes something.
                if (start.mainPath && start.namedPath) {
                    EXPECT_NE(pressed.state(), before);
                }
            }
        }
    }
}

// What the keys did on named paths alone is their commands' now: a peer's message does
// it too, and is refused when no track moves.
TEST(KeyMessages, WithoutAMainPathStepAndSeekMoveTheNamedPathsClock) {
    Program program(kStarts[2]);
    Session& session = program.session;
    const auto clock = [&] { return session.player.playClock.seconds(program.visualizer.playbackFps); };
    program.send({"/pathorb/loop", {std::string("once")}});
    EXPECT_EQ(session.paths.find("a")->timing.loop, LoopMode::once);
    program.send({"/pathorb/step", {-2}});  // two rows at 16 a second
    EXPECT_TRUE(session.player.paused);
    EXPECT_DOUBLE_EQ(clock(), 1.375);
    program.send({"/pathorb/seek", {8}});
    EXPECT_DOUBLE_EQ(clock(), 0.5);
    // a's last row shows 39 rows after its start at 0.5 s.
    program.send({"/pathorb/seek/fraction", {0.5f}});
    EXPECT_DOUBLE_EQ(clock(), (0.5 + 39 / 16.0) / 2);
    program.send({"/pathorb/path/visible", {std::string("a"), 0}});
    program.send({"/pathorb/seek/fraction", {1.0f}});
    EXPECT_EQ(program.replies.log.back().values,
              (std::vector<ReplyValue>{std::string("seek/fraction"),
                                       std::string("no visible track moves from its first row")}));
    EXPECT_DOUBLE_EQ(clock(), (0.5 + 39 / 16.0) / 2);
}

}  // namespace
