/*
 * Sends each reply to the UDP sink or, when its port lies in a stream kind's range, to that kind's
 * server as encoded bytes. While held, replies queue with their targets.
 */
#include "player/routingReplies.h"

#include "ofxOscEncoder.h"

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
    // The queue is emptied before anything is sent, so that a send made or held meanwhile cannot
    // change the list being walked.
    waiting.swap(held);
    for (const auto& [target, message] : waiting) sendNow(target, message);
}

void RoutingReplies::sendNow(const ReplyTarget& target, const ofxOscMessage& message) {
    if (!isStreamTarget(target)) return udp.send(target, message);
    for (int kind = 0; kind < kStreamKinds; ++kind) {
        StreamPeers* peers = streams[static_cast<std::size_t>(kind)];
        if (!peers || !isStreamTargetOf(static_cast<StreamKind>(kind), target)) continue;
        std::string bytes(kOscSendBufferSize, '\0');
        // Shrinks the buffer to the encoded length; an encoding of no bytes is not sent.
        bytes.resize(encodeOscMessage(message, bytes.data(), bytes.size()));
        if (!bytes.empty()) peers->sendToPeer(target, std::move(bytes));
        return;
    }
}

std::vector<ReplyTarget> RoutingReplies::takeRefusedTargets() {
    std::vector<ReplyTarget> refused = udp.takeRefusedTargets();
    for (StreamPeers* peers : streams) {
        if (!peers) continue;
        for (ReplyTarget& gone : peers->takeClosedPeers()) refused.push_back(std::move(gone));
    }
    return refused;
}
