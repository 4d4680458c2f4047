#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "ofxOscMessage.h"
#include "player/replies.h"

// A WebSocket client of the OSCQuery server is named in a ReplyTarget by its host and a
// port beyond UDP's (kWebSocketTargetBase + its number), so that no UDP peer is ever
// taken for it and a reply, a completion or a subscription reaches it the way a UDP
// peer's does; the routing sink (routingReplies.h) sends such targets over the socket.
constexpr int kWebSocketTargetBase = 65536;

inline bool isWebSocketTarget(const ReplyTarget& target) { return target.port >= kWebSocketTargetBase; }
inline int webSocketClientOf(const ReplyTarget& target) { return target.port - kWebSocketTargetBase; }
inline int webSocketTargetPort(int client) { return kWebSocketTargetBase + client; }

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
