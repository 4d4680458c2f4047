// Arbitrary bytes as one received datagram, taken exactly the way the visualizer's
// listener thread takes it (the player's namespace widely), and then every way the
// programs look at what comes out: each accessor at every index from -1 to past the
// end, the copy the receiver hands to the main thread,
// the visualizer's routing (the player's dispatcher for /pathorb/ addresses, the command
// handler for the rest) with the playback step, pushes and sphere placement of the next
// frames, and a round trip through the sender's encoder.
//
// Run with -close_fd_mask=2: the accessors write a line to standard error for every
// conversion, which would otherwise dominate the run time. libFuzzer keeps its own
// output and the sanitizers' reports.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commandHandling.h"
#include "guardedBytes.h"
#include "loading/loadingCommands.h"
#include "loading/loadingState.h"
#include "ofxOscDecoder.h"
#include "ofxOscEncoder.h"
#include "ofxOscReceiver.h"
#include "oscText.h"
#include "playback.h"
#include "player/dispatch.h"
#include "player/launchSettings.h"
#include "player/namespaceWords.h"
#include "player/playerCommands.h"
#include "player/playerState.h"
#include "player/registry.h"
#include "player/subscriptions.h"
#include "player/transport.h"
#include "replySender.h"
#include "spherePlacement.h"
#include "state.h"

namespace {

// A two-row table for the file commands the fuzzer finds, so that loading and the
// following frame run on real rows.
constexpr const char* kSmallPointFile = "1,2,3\n4,5,6\n";

// Clock readings the frame after the commands may see: none, one row interval at
// common rates, and the extremes.
constexpr int kElapsedReadings[] = {0, 1, 33, 1000, -1, INT32_MAX, INT32_MIN};

std::string pointFilePath;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "osc_datagram_fuzzer: %s\n", what);
    std::abort();
}

// Replies are checked, not sent: each must be the Done reply to the host it names.
class CheckedReplies : public ReplySender {
public:
    bool setup(const std::string& newHost, int) override {
        host = newHost;
        return true;
    }
    bool targetsLoopback() const override { return true; }
    void sendMessage(const ofxOscMessage& message) override {
        if (message.getAddress() != host || message.getNumArgs() != 1 || message.getArgAsString(0) != "Done") {
            fail("a reply other than the Done reply to the command's host");
        }
    }

private:
    std::string host;
};

bool sameArgument(const ofxOscMessage& a, const ofxOscMessage& b, int index) {
    if (a.getArgType(index) != b.getArgType(index)) return false;
    switch (a.getArgType(index)) {
        case OFXOSC_TYPE_INT32:
            return a.getArgAsInt32(index) == b.getArgAsInt32(index);
        case OFXOSC_TYPE_FLOAT: {
            // Bit for bit, so that NaNs compare too.
            const float x = a.getArgAsFloat(index);
            const float y = b.getArgAsFloat(index);
            return std::memcmp(&x, &y, sizeof x) == 0;
        }
        case OFXOSC_TYPE_STRING:
            return a.getArgAsString(index) == b.getArgAsString(index);
        case OFXOSC_TYPE_INT64:
            return a.getArgAsInt64(index) == b.getArgAsInt64(index);
        case OFXOSC_TYPE_DOUBLE: {
            const double x = a.getArgAsDouble(index);
            const double y = b.getArgAsDouble(index);
            return std::memcmp(&x, &y, sizeof x) == 0;
        }
        case OFXOSC_TYPE_TRUE:
        case OFXOSC_TYPE_FALSE:
            return true;
        default:
            // An unsupported argument is its type tag alone, which its name gives.
            return a.getArgTypeName(index) == b.getArgTypeName(index);
    }
}

bool sameMessage(const ofxOscMessage& a, const ofxOscMessage& b) {
    if (a.getAddress() != b.getAddress() || a.getNumArgs() != b.getNumArgs()) return false;
    if (a.getDecodeFault() != b.getDecodeFault()) return false;
    for (int i = 0; i < a.getNumArgs(); ++i) {
        if (!sameArgument(a, b, i)) return false;
    }
    return true;
}

bool isNarrowType(ofxOscArgType type) {
    return type == OFXOSC_TYPE_INT32 || type == OFXOSC_TYPE_FLOAT || type == OFXOSC_TYPE_STRING;
}

// Only the player's messages may hold other types or a decode fault.
void callEveryAccessor(const ofxOscMessage& message) {
    const bool wide = isPlayerAddress(message.getAddress());
    if (!wide && !message.getDecodeFault().empty()) fail("a decode fault outside the player's namespace");
    for (int index = -1; index <= message.getNumArgs(); ++index) {
        const ofxOscArgType type = message.getArgType(index);
        const bool inRange = index >= 0 && index < message.getNumArgs();
        if (inRange != (type != OFXOSC_TYPE_INDEXOUTOFBOUNDS)) fail("getArgType disagrees with getNumArgs");
        if (inRange && !wide && !isNarrowType(type)) fail("a decoded argument of a type the programs cannot hold");
        (void)message.getArgTypeName(index);
        (void)message.getArgAsInt32(index);
        (void)message.getArgAsFloat(index);
        (void)message.getArgAsString(index);
        (void)message.getArgAsInt64(index);
        (void)message.getArgAsDouble(index);
        (void)message.getArgAsBool(index);
    }
}

// Messages the programs could send again: no decode fault, no argument without a value.
bool canBeResent(const ofxOscMessage& message) {
    if (!message.getDecodeFault().empty()) return false;
    for (int index = 0; index < message.getNumArgs(); ++index) {
        if (message.getArgType(index) == OFXOSC_TYPE_UNSUPPORTED) return false;
    }
    return true;
}

// What the main thread gets from the queue: a message filled the way getNextMessage
// fills the caller's.
ofxOscMessage takenCopy(const ofxOscMessage& queued) {
    ofxOscMessage taken;
    taken.setAddress(queued.getAddress());
    taken.setRemoteEndpoint(queued.getRemoteIp(), queued.getRemotePort());
    taken.appendArgsOf(queued);
    if (!sameMessage(taken, queued)) fail("the copy taken from the queue differs from the queued message");
    return taken;
}

// Whether decoded is message as the encoder writes it: its address and strings valid
// UTF-8 (oscText.h), everything else the same.
bool sameAsWritten(const ofxOscMessage& decoded, const ofxOscMessage& message) {
    if (decoded.getAddress() != validUtf8(message.getAddress())) return false;
    if (decoded.getNumArgs() != message.getNumArgs() || decoded.getDecodeFault() != message.getDecodeFault()) {
        return false;
    }
    for (int i = 0; i < message.getNumArgs(); ++i) {
        if (message.getArgType(i) == OFXOSC_TYPE_STRING) {
            if (decoded.getArgType(i) != OFXOSC_TYPE_STRING ||
                decoded.getArgAsString(i) != validUtf8(message.getArgAsString(i))) {
                return false;
            }
        } else if (!sameArgument(decoded, message, i)) {
            return false;
        }
    }
    return true;
}

// The message re-encoded must decode to the message as written. Bare, as the player
// sends, in a buffer that holds its strings however their escapes lengthen them, so that
// none is cut.
void checkRoundTrip(const ofxOscMessage& message) {
    if (!canBeResent(message)) return;
    std::vector<char> buffer(4 * kLargestOscDatagram + 64);
    const std::size_t size = encodeOscMessage(message, buffer.data(), buffer.size());
    if (size == 0) fail("a received message does not re-encode");
    if (size != oscMessageSize(message)) fail("oscMessageSize differs from what the encoder wrote");
    const std::vector<ofxOscMessage> again = decodeOscDatagram(buffer.data(), size, "127.0.0.1", 1, kPlayerPrefix);
    if (again.size() != 1 || !sameAsWritten(again[0], message)) fail("a decoded message does not survive re-encoding");
}

// The player answers only under its own namespace, to the sender or a subscriber.
class CheckedPlayerReplies : public PlayerReplies {
public:
    void send(const ReplyTarget& target, const ofxOscMessage& message) override {
        if (message.getAddress().rfind("/pathorb/", 0) != 0) fail("a player reply outside /pathorb/");
        if (target.host != "127.0.0.1") fail("a player reply to a host that sent nothing");
        checkRoundTrip(message);
    }
};

// The loader the fuzzed commands share, as the program's session holds one.
LoadingState& fuzzedLoading() {
    static LoadingState loading;
    return loading;
}

// The player's own entries, as the program registers them.
const PlayerRegistry& fuzzedRegistry() {
    static const PlayerRegistry registry = [] {
        PlayerRegistry filled;
        addPlayerCommands(filled.commands);
        addPlayerStatus(filled.status);
        // Named loads and the time clock go through the loader, as in the program.
        filled.loader = loaderHooks(fuzzedLoading());
        return filled;
    }();
    return registry;
}

// The frame after the commands: whatever they left in the state must be drawable.
void runNextFrames(VisualizerState& state, PlayerContext& context) {
    int64_t now = 0;
    for (int elapsed : kElapsedReadings) {
        now += 40000;
        context.nowMicros = now;
        playerPlaybackStep(state, context.player, elapsed, now);
        publishPlayerChanges(context);
        if (state.rowCount > 1 && (state.currentRow < 0 || state.currentRow >= state.rowCount - 1)) {
            fail("playback left currentRow outside the table");
        }
        (void)cycleColour(elapsed, state.currentRow);
        (void)spherePosition(state);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const int file = ::memfd_create("3dpoints.csv", 0);
    if (file < 0) fail("no memory file for the point table");
    const std::size_t length = std::strlen(kSmallPointFile);
    if (::write(file, kSmallPointFile, length) != static_cast<ssize_t>(length)) fail("cannot write the point table");
    pointFilePath = "/proc/self/fd/" + std::to_string(file);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // The listener never hands over more than its buffer holds.
    if (size > kLargestOscDatagram) return -1;
    static GuardedBytes datagram(kLargestOscDatagram);
    const char* bytes = datagram.place(data, size);

    const std::vector<ofxOscMessage> messages = decodeReceivedDatagram(bytes, size, "127.0.0.1", 50000, kPlayerPrefix);
    VisualizerState state;
    CheckedReplies replies;
    PlayerState player;
    player.timeClock = timeClockHooks(fuzzedLoading());
    player.subscribers.add({"127.0.0.1", 50001});
    CheckedPlayerReplies playerReplies;
    // Named loads confined to the working directory, so that no input names a device or
    // a FIFO elsewhere.
    LaunchSettings settings;
    settings.listenAddress = "0.0.0.0";
    PlayerContext context{state, player, playerReplies, fuzzedRegistry(), settings, 0};
    for (const ofxOscMessage& queued : messages) {
        const ofxOscMessage message = takenCopy(queued);
        if (message.getRemoteIp() != "127.0.0.1" || message.getRemotePort() != 50000) fail("sender's address lost");
        callEveryAccessor(message);
        checkRoundTrip(message);
        if (isPlayerAddress(message.getAddress())) {
            dispatchPlayerMessage(message, context);
        } else {
            followCoreCommand(handleCommand(message, state, replies, pointFilePath.c_str()), context);
        }
    }
    runNextFrames(state, context);
    return 0;
}
