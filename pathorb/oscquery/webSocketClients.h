#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "ofxOscMessage.h"
#include "player/replies.h"
#include "player/routingReplies.h"

// A WebSocket client of the OSCQuery server is a stream's peer (player/routingReplies.h):
// named in a ReplyTarget by its host and a port of the WebSocket range (its number past
// the range's base), which the routing sink sends over its socket.
inline bool isWebSocketTarget(const ReplyTarget& target) { return isStreamTargetOf(StreamKind::webSocket, target); }
inline int webSocketClientOf(const ReplyTarget& target) {
    return target.port - streamTargetBase(StreamKind::webSocket);
}
inline int webSocketTargetPort(int client) { return streamTargetBase(StreamKind::webSocket) + client; }

// The OSC messages that WebSocket clients sent, in arrival order, for the update hook to
// take as it takes the receiver's (hasWaitingMessages, getNextMessage). The server's
// thread adds; the main thread takes. At most kMaxWaiting wait: past that a flooding
// client's messages are dropped, as a full UDP socket drops datagrams.
class WebSocketInbox {
public:
    static constexpr std::size_t kMaxWaiting = 4096;

    void add(std::vector<ofxOscMessage> messages);
    bool hasWaitingMessages();
    bool getNextMessage(ofxOscMessage* message);

private:
    std::mutex lock;
    std::deque<ofxOscMessage> waiting;
};
