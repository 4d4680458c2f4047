#pragma once

#include <vector>

#include "oscquery/webSocketClients.h"
#include "player/replies.h"

class QueryServer;

// The session's one reply sink: UDP targets go to the program's UDP sink as ever, a
// WebSocket client's target (webSocketClients.h) over its socket, so that a command sent
// over a WebSocket is answered there and a WebSocket client may subscribe. With no
// server attached everything goes to the UDP sink unchanged. A WebSocket client that
// has gone counts as a target that refused, so that its subscription ends. While held,
// everything sent waits, in order, until release.
class RoutingReplies : public PlayerReplies {
public:
    explicit RoutingReplies(PlayerReplies& udp) : udp(udp) {}
    void attach(QueryServer* server) { webSockets = server; }

    void send(const ReplyTarget& target, const ofxOscMessage& message) override;
    std::vector<ReplyTarget> takeRefusedTargets() override;
    void hold() { holding = true; }
    void release();

private:
    void sendNow(const ReplyTarget& target, const ofxOscMessage& message);

    PlayerReplies& udp;
    QueryServer* webSockets = nullptr;
    bool holding = false;
    std::vector<std::pair<ReplyTarget, ofxOscMessage>> held;
};
