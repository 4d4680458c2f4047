#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "oscquery/dnsSdAdvert.h"
#include "oscquery/publishedValues.h"
#include "oscquery/queryServer.h"
#include "oscquery/webSocketClients.h"
#include "player/commandTable.h"
#include "player/launchSettings.h"
#include "player/optionTable.h"
#include "player/routingReplies.h"

// The namespace described over OSCQuery (HTTP and WebSocket on one TCP port), off unless
// --oscquery asks for it. The session owns one OscQuery; its sink (replies) is the
// session's routing reply sink, to which its server is attached once it runs, so that
// without --oscquery nothing binds and nothing changes.
//
// Main thread: startOscQuery once the command port is bound (the tree and HOST_INFO
// name it), holdOscQueryReplies before commands and publishOscQueryValues after each
// of them and after each frame's messages; the update hook takes
// inbox's messages as it takes the receiver's. The server's thread sees only what is
// published (publishedValues.h).

constexpr int kOscQueryPort = 12347;

struct OscQuerySettings {
    bool enabled = false;
    int port = kOscQueryPort;
    std::vector<std::string> origins;  // --oscquery-origin: pages allowed beside the server's own
    bool localClients = false;         // --oscquery-local-clients
};

struct OscQuery {
    explicit OscQuery(RoutingReplies& replies) : replies(replies) {}

    OscQuerySettings settings;
    RoutingReplies& replies;
    PublishedValues published;
    WebSocketInbox inbox;
    ValueMemory memory;
    // The keys of the object values the tree was last described with: a path loaded or
    // removed describes it again.
    std::vector<std::string> objectKeys;
    std::unique_ptr<QueryServer> server;
    std::unique_ptr<DnsSdAdvert> advert;
};

// The options, and launch's remote senders wherever they are: the WebSocket clients (any
// page the user allowed, any program on the machine), so that the files they name stay
// in the working directory and no line of a file is quoted to them, unless
// --oscquery-local-clients takes them as the user's own.
void addOscQueryOptions(OptionTable& table, OscQuerySettings& settings, LaunchSettings& launch);

// With --oscquery: describes the namespace, binds the server on the listen address,
// prints "oscquery on http://ADDRESS:PORT/" and advertises it. False (after a line on
// standard error) when the port cannot be bound.
bool startOscQuery(OscQuery& query, const PlayerContext& context, int oscPort, const std::string& listenAddress);

// Publishes the values that changed (publishedValues.h), and the tree again when the
// things with values of their own changed, then sends the replies held; nothing while
// no server runs.
void publishOscQueryValues(OscQuery& query, const PlayerContext& context);

// Main thread, before commands are handled: their replies wait for the next
// publishOscQueryValues, so that a value read over HTTP after a done is the value that
// done reported. Nothing while no server runs.
void holdOscQueryReplies(OscQuery& query);
