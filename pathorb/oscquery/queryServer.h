#pragma once

#include <memory>
#include <string>
#include <vector>

#include "oscquery/allowedOrigins.h"
#include "oscquery/publishedValues.h"
#include "oscquery/queryJson.h"
#include "oscquery/webSocketClients.h"
#include "player/routingReplies.h"

// The OSCQuery server: HTTP and WebSocket on one TCP port, on a thread of its own that
// never touches the session. It reads the nodes and values the main thread published
// (publishedValues.h) and hands the OSC messages WebSocket clients send to the inbox.
//
// HTTP: what serverHandlers.h answers; a request that does not parse gets 400 and is
// closed, and so is a client that takes more than 10 seconds over a request. At most
// 256 connections at once, more closed as they come; of those at most 192 WebSockets,
// so that HTTP always has room: an upgrade past them gets 503. Only the pages
// allowedOrigins.h allows get an upgrade, or read an answer.
//
// WebSocket (an upgrade on the same port): a text frame {"COMMAND": "LISTEN" or
// "IGNORE", "DATA": path} starts or stops the values of that node, sent as binary
// frames each holding one OSC message (the path, the value) when the value changes (a
// LISTEN of a node without a value is refused, serverHandlers.h); a
// binary frame holds an OSC packet whose /pathorb/ messages go to the inbox with the
// client's target (webSocketClients.h) as their sender. Frames are at most 64 KiB;
// a malformed frame closes the connection. A client that lets 1024 frames wait
// unread is closed, so that one slow reader holds up nobody, and so is one that has
// sent nothing for 20 seconds, not even the pong to the ping it got after 10.
class QueryServer : public StreamPeers {
public:
    QueryServer(PublishedValues& published, WebSocketInbox& inbox);
    ~QueryServer();
    QueryServer(const QueryServer&) = delete;
    QueryServer& operator=(const QueryServer&) = delete;

    // Binds address:port (port 0: one the system picks) and starts the thread; returns
    // "" or why it could not. allowedOrigins: the pages allowed beside the server's own.
    std::string start(const std::string& address, int port, const HostInfo& host,
                      const std::vector<std::string>& allowedOrigins);
    int boundPort() const;

    // Any thread: bytes (one OSC message) to that client as a binary frame; nothing when
    // the client is gone.
    void sendToClient(int client, std::string bytes);
    // The targets (webSocketClients.h) of the clients whose connection ended since the
    // last call.
    std::vector<ReplyTarget> takeClosedClients();
    // The same for the routing sink (player/routingReplies.h).
    void sendToPeer(const ReplyTarget& target, std::string bytes) override {
        sendToClient(webSocketClientOf(target), std::move(bytes));
    }
    std::vector<ReplyTarget> takeClosedPeers() override { return takeClosedClients(); }

    struct Impl;  // the server's thread's own (queryServer.cpp)

private:
    std::unique_ptr<Impl> impl;
};
