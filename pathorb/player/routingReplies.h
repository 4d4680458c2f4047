#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "ofxOscMessage.h"
#include "player/replies.h"

// A sender over a stream the program serves (an OSCQuery WebSocket client, a connection
// of OSC over TCP) is named in a ReplyTarget by its host and a port beyond UDP's, each
// kind of stream in a range of its own (streamTargetBase(kind) + the peer's number), so
// that no UDP peer is ever taken for it, nor one kind's peer for another's, and a reply, a
// completion or a subscription reaches it the way a UDP peer's does.
enum class StreamKind { webSocket, tcp };
constexpr int kStreamKinds = 2;
constexpr int kStreamTargetBase = 65536;
constexpr int kStreamTargetsPerKind = 1 << 29;

inline int streamTargetBase(StreamKind kind) {
    return kStreamTargetBase + static_cast<int>(kind) * kStreamTargetsPerKind;
}
inline bool isStreamTarget(const ReplyTarget& target) { return target.port >= kStreamTargetBase; }
inline bool isStreamTargetOf(StreamKind kind, const ReplyTarget& target) {
    return target.port >= streamTargetBase(kind) && target.port - streamTargetBase(kind) < kStreamTargetsPerKind;
}

// A server of one kind of stream, as the routing sink sees it.
class StreamPeers {
public:
    virtual ~StreamPeers() = default;
    // Any thread: bytes (one OSC message) to the peer target names; nothing when it is gone.
    virtual void sendToPeer(const ReplyTarget& target, std::string bytes) = 0;
    // The targets of the peers whose stream ended since the last call.
    virtual std::vector<ReplyTarget> takeClosedPeers() = 0;
};

// The session's one reply sink: UDP targets go to the program's UDP sink as ever, a
// stream's target to its server, so that a command sent over a stream is answered there
// and its sender may subscribe. With no server of a kind attached its targets get
// nothing, and with none attached everything goes to the UDP sink unchanged. A peer whose
// stream has ended counts as a target that refused, so that its subscription ends.
// While held, everything sent waits, in order, until release.
class RoutingReplies : public PlayerReplies {
public:
    explicit RoutingReplies(PlayerReplies& udp) : udp(udp) {}
    void attach(StreamKind kind, StreamPeers* peers) { streams[static_cast<std::size_t>(kind)] = peers; }

    void send(const ReplyTarget& target, const ofxOscMessage& message) override;
    std::vector<ReplyTarget> takeRefusedTargets() override;
    void hold() { holding = true; }
    void release();

private:
    void sendNow(const ReplyTarget& target, const ofxOscMessage& message);

    PlayerReplies& udp;
    std::array<StreamPeers*, kStreamKinds> streams{};
    bool holding = false;
    std::vector<std::pair<ReplyTarget, ofxOscMessage>> held;
};
