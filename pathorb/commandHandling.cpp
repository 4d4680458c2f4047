#include "commandHandling.h"

#include <errno.h>

#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "pointTable.h"

namespace {

// Each command's argument count. Goto and fps share theirs.
constexpr int kFileArgumentCount = 3;
constexpr int kStartArgumentCount = 1;
constexpr int kRowOrRateArgumentCount = 2;

// The first-argument words each command answers to, compared exactly in this order.
constexpr std::array<const char*, 2> kFileWords = {"file", "File"};
constexpr std::array<const char*, 3> kStartWords = {"start", "Start", "START"};
constexpr std::array<const char*, 3> kGotoWords = {"goto", "Goto", "GOTO"};
constexpr std::array<const char*, 3> kFpsWords = {"fps", "Fps", "FPS"};

// The only argument of the answer to a file command.
constexpr const char* kDoneWord = "Done";

template <std::size_t WordCount>
bool firstArgumentIsOneOf(const ofxOscMessage& message, const std::array<const char*, WordCount>& words) {
    // Read afresh for every word: a first argument that is not a string is converted
    // (with the accessor's warning) each time and never matches.
    for (const char* word : words) {
        if (message.getArgAsString(0) == word) return true;
    }
    return false;
}

// The value of the message's last float-typed argument, if it has one.
std::optional<float> lastFloatArgument(const ofxOscMessage& message) {
    std::optional<float> msgFloatType;
    for (int index = 0; index < message.getNumArgs(); ++index) {
        if (message.getArgType(index) == OFXOSC_TYPE_FLOAT) msgFloatType = message.getArgAsFloat(index);
    }
    return msgFloatType;
}

// The reply goes to the host the command's address pattern names, and only on this
// machine: a command must not make the visualizer send datagrams elsewhere.
void sendDoneReply(const std::string& host, int replyPort, ReplySender& replies) {
    if (!replies.setup(host, replyPort)) return;
    if (!replies.targetsLoopback()) {
        std::fprintf(stderr, "%s: Done reply not sent: \"%s\" is not an address of this machine's loopback\n",
                     program_invocation_short_name, host.c_str());
        return;
    }
    ofxOscMessage done;
    done.setAddress(host);
    done.addStringArg(kDoneWord);
    replies.sendMessage(done);
}

bool handleFileCommand(const ofxOscMessage& message, VisualizerState& state, ReplySender& replies,
                       const char* pointFilePath, FileCommandLoads* loads, int replyPort) {
    if (!firstArgumentIsOneOf(message, kFileWords)) return false;
    // The name only has to be there: the table always comes from the point file.
    if (message.getArgAsString(1).empty()) return false;
    const float checkedRate = message.getArgAsFloat(2);
    if (checkedRate == 0) return false;
    // Without a float-typed argument (an int32 rate) the rate is the value just checked.
    state.playbackFps = static_cast<double>(lastFloatArgument(message).value_or(checkedRate));
    std::function<void(ReplySender&)> reply = [host = message.getAddress(), replyPort](ReplySender& sender) {
        sendDoneReply(host, replyPort, sender);
    };
    if (loads) {
        loads->load(state, pointFilePath, replies, std::move(reply));
        return true;
    }
    loadPointTable(state, pointFilePath);
    reply(replies);
    return true;
}

bool handleStartCommand(const ofxOscMessage& message, VisualizerState& state) {
    if (!firstArgumentIsOneOf(message, kStartWords)) return false;
    state.animationStarted = true;
    return true;
}

bool handleGotoCommand(const ofxOscMessage& message, VisualizerState& state) {
    if (!firstArgumentIsOneOf(message, kGotoWords)) return false;
    if (message.getArgAsInt32(1) == 0) return false;
    state.currentRow = message.getArgAsInt32(1);
    return true;
}

bool handleFpsCommand(const ofxOscMessage& message, VisualizerState& state) {
    if (!firstArgumentIsOneOf(message, kFpsWords)) return false;
    if (message.getArgAsFloat(1) == 0) return false;
    state.playbackFps = static_cast<double>(message.getArgAsFloat(1));
    return true;
}

}  // namespace

CoreCommand handleCommand(const ofxOscMessage& message, VisualizerState& state, ReplySender& replies,
                          const char* pointFilePath, FileCommandLoads* loads, int replyPort) {
    switch (message.getNumArgs()) {
        case kFileArgumentCount:
            return handleFileCommand(message, state, replies, pointFilePath, loads, replyPort) ? CoreCommand::file
                                                                                               : CoreCommand::none;
        case kStartArgumentCount:
            return handleStartCommand(message, state) ? CoreCommand::start : CoreCommand::none;
        case kRowOrRateArgumentCount:
            // Both tests run on the same message; at most one of them can match.
            if (handleGotoCommand(message, state)) return CoreCommand::gotoRow;
            return handleFpsCommand(message, state) ? CoreCommand::fps : CoreCommand::none;
        default:
            return CoreCommand::none;
    }
}
