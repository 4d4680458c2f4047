/*
 * Turns OSC over TCP on from the command line and ties the stream server to the session's replies
 * and status. The option handlers only fill TcpSettings; startTcp later reads them, so parsing
 * must come first. It then builds the server, binds it and hands the reply sink a TcpPeers,
 * through which replies go out and ended connections are reported. A framing option alone starts
 * nothing, since enabled is set by the port option.
 */
#include "tcp/oscTcp.h"

#include <cstdio>
#include <cstdlib>
#include <limits>

#include "player/namespaceWords.h"
#include "player/routedMessage.h"

namespace {

constexpr long kLowestPort = 1;
constexpr long kHighestPort = 65535;

// Status integers are 32 bits signed, so a larger count stays at the top: 3000000000 gives
// 2147483647, not a negative number.
int32_t countValue(uint64_t count) {
    return static_cast<int32_t>(std::min<uint64_t>(count, std::numeric_limits<int32_t>::max()));
}

}  // namespace

void TcpPeers::sendToPeer(const ReplyTarget& target, std::string bytes) { server.send(target.port, bytes); }

std::vector<ReplyTarget> TcpPeers::takeClosedPeers() {
    std::vector<ReplyTarget> gone;
    for (auto& [host, port] : server.takeClosedSenders()) gone.push_back({std::move(host), port});
    return gone;
}

void addTcpOptions(OptionTable& table, TcpSettings& settings) {
    table.add({"--tcp", "PORT",
               "take OSC over TCP too, on port PORT of the listen address: each connection a sender, answered on it",
               [&settings](const std::string& value) {
                   char* end = nullptr;
                   const long number = std::strtol(value.c_str(), &end, 10);
                   // The whole text must be a number: "80x" stops at x and is refused. One too
                   // large for long comes back as LONG_MAX, which the upper bound refuses.
                   if (value.empty() || *end != '\0' || number < kLowestPort || number > kHighestPort) {
                       return "\"" + value + "\" is not a port from 1 to 65535";
                   }
                   settings.enabled = true;
                   settings.port = static_cast<int>(number);
                   // An empty string means the value was taken; other returns are the complaint,
                   // and leave settings as they were.
                   return std::string();
               }});
    table.add({"--tcp-framing", "size|slip|auto",
               "how packets are framed over TCP: a size before each (OSC 1.0), SLIP (OSC 1.1), or told by each "
               "connection's first byte (default auto)",
               [&settings](const std::string& value) {
                   if (value == "size") {
                       settings.framing = StreamFraming::size;
                   } else if (value == "slip") {
                       settings.framing = StreamFraming::slip;
                   } else if (value == "auto") {
                       settings.framing = StreamFraming::automatic;
                   } else {
                       return "\"" + value + "\" is not size, slip or auto";
                   }
                   return std::string();
               }});
}

void addTcpStatus(std::vector<StatusSource>& sources, const OscTcp& tcp) {
    sources.push_back([&tcp](const PlayerContext&, StatusPairs& pairs) {
        // Tested at each report, as the source may be added before startTcp sets server. It holds
        // tcp by reference, so tcp must outlive it.
        if (!tcp.server) return;
        pairs.emplace_back("tcp-port", static_cast<int32_t>(tcp.server->boundPort()));
        pairs.emplace_back("tcp-connections", countValue(tcp.server->connections()));
        pairs.emplace_back("tcp-dropped", countValue(tcp.server->connectionsDropped()));
        pairs.emplace_back("tcp-refused", countValue(tcp.server->connectionsRefused()));
    });
}

bool startTcp(OscTcp& tcp, RoutingReplies& replies, const std::string& listenAddress) {
    if (!tcp.settings.enabled) return true;
    // Held locally until bound, so a failed start leaves tcp.server null.
    auto server = std::make_unique<OscTcpServer>();
    // As the command port: the player answers every message of its namespace.
    server->takeWidely(kPlayerPrefix);
    server->takeWidelyWhen([](const std::string& address) { return isPlayerAddress(address); });
    const std::string problem =
        server->setup(tcp.settings.port, listenAddress, tcp.settings.framing, streamTargetBase(StreamKind::tcp));
    if (!problem.empty()) {
        std::fprintf(stderr, "pathorb: cannot listen for OSC on TCP port %d: %s\n", tcp.settings.port, problem.c_str());
        return false;
    }
    // The peers refer to the server object itself, which stays in place when its unique_ptr is
    // moved below.
    tcp.peers = std::make_unique<TcpPeers>(*server);
    replies.attach(StreamKind::tcp, tcp.peers.get());
    tcp.server = std::move(server);
    std::printf("listening for osc messages over tcp on port %d\n", tcp.server->boundPort());
    std::fflush(stdout);
    return true;
}
