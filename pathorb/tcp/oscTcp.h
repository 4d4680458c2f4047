#pragma once

#include <memory>
#include <string>
#include <vector>

#include "oscStreamFraming.h"
#include "oscTcpServer.h"
#include "player/optionTable.h"
#include "player/routingReplies.h"
#include "player/statusReport.h"

// OSC over TCP beside the command port, off unless --tcp PORT asks for it: for peers
// that speak OSC over a stream (tablets on Wi-Fi, lighting desks) and for bulk appends no
// datagram holds. It listens on the command port's address (--listen), and each
// connection is a sender as a UDP peer is: its messages go to the same dispatch (the
// update hook takes the server's queue as it takes the receiver's), under the same rules
// for senders beyond loopback (named files confined, no file's lines quoted), and its
// replies and pushes come back on its own connection, in its framing (--tcp-framing,
// automatic by default: oscStreamFraming.h), through the session's one reply sink. Its
// replies are not charged to the reply budget: a stream's peer cannot be forged. The
// server's limits (connections, what may wait unsent, packet size) are oscTcpServer.h's.
//
// Main thread: startTcp once, after the command port is bound; the update hook takes
// messages from server while there is one.

struct TcpSettings {
    bool enabled = false;
    int port = 0;
    StreamFraming framing = StreamFraming::automatic;
};

// The server as the routing sink sees it: sends to a connection's sender, and names the
// connections that ended.
class TcpPeers : public StreamPeers {
public:
    explicit TcpPeers(OscTcpServer& server) : server(server) {}
    void sendToPeer(const ReplyTarget& target, std::string bytes) override;
    std::vector<ReplyTarget> takeClosedPeers() override;

private:
    OscTcpServer& server;
};

struct OscTcp {
    TcpSettings settings;
    std::unique_ptr<OscTcpServer> server;
    std::unique_ptr<TcpPeers> peers;
};

// --tcp PORT and --tcp-framing size|slip|auto.
void addTcpOptions(OptionTable& table, TcpSettings& settings);
// With --tcp: "tcp-port", the port bound, and "tcp-connections", those open now; then
// "tcp-dropped", the connections pathorb ended (a reader fallen behind, a framing fault),
// and "tcp-refused", those closed at once for being past the bound. Nothing without --tcp.
void addTcpStatus(std::vector<StatusSource>& sources, const OscTcp& tcp);

// With --tcp: binds the port on listenAddress, takes the player's messages as the
// command port does, attaches the server to replies and prints "listening for osc
// messages over tcp on port PORT". False (after a line on standard error) when the port
// cannot be bound; true and nothing without --tcp.
bool startTcp(OscTcp& tcp, RoutingReplies& replies, const std::string& listenAddress);
