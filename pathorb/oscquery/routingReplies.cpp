/*
 * Passes each reply to UDP or to the WebSocket server by its target alone: send either queues it
 * or hands it to sendNow, which makes that choice, and release feeds the queue through sendNow
 * too.
 */
#include "oscquery/routingReplies.h"

#include "ofxOscEncoder.h"
#include "oscquery/queryServer.h"

void RoutingReplies::send(const ReplyTarget& target, const ofxOscMessage& message) {
    if (holding) {
        held.emplace_back(target, message);
        return;
    }
    sendNow(target, message);
}

void RoutingReplies::release() {
    holding = false;
    std::vector<std::pair<ReplyTarget, ofxOscMessage>> waiting;
    // held is empty before the first message goes out, so a later release repeats nothing.
    waiting.swap(held);
    for (const auto& [target, message] : waiting) sendNow(target, message);
}

void RoutingReplies::sendNow(const ReplyTarget& target, const ofxOscMessage& message) {
    if (!isWebSocketTarget(target)) return udp.send(target, message);
    if (!webSockets) return;
    std::string bytes(kOscSendBufferSize, '\0');
    // encodeOscMessage returns the length it wrote; a length of 0 sends nothing.
    bytes.resize(encodeOscMessage(message, bytes.data(), bytes.size()));
    if (!bytes.empty()) webSockets->sendToClient(webSocketClientOf(target), std::move(bytes));
}

std::vector<ReplyTarget> RoutingReplies::takeRefusedTargets() {
    std::vector<ReplyTarget> refused = udp.takeRefusedTargets();
    if (webSockets) {
        for (ReplyTarget& gone : webSockets->takeClosedClients()) refused.push_back(std::move(gone));
    }
    return refused;
}
