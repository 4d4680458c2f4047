/*
 * Joins the OSCQuery server to the main thread. The options fill the settings, startOscQuery
 * describes the tree, binds the server and attaches it to the reply sink, and each later
 * publication gathers the values afresh and hands on those that changed. query.server doubles as
 * the sign that a server runs: while it is null, holding and publishing return at once.
 */
#include "oscquery/oscQuery.h"

#include <cstdio>
#include <cstdlib>

#include "player/registry.h"
#include "player/statusReport.h"

namespace {

constexpr long kLowestPort = 1;
constexpr long kHighestPort = 65535;
constexpr const char* kServiceName = "pathorb";

std::vector<std::string> keysOf(const StatusPairs& pairs) {
    std::vector<std::string> keys;
    for (const auto& pair : pairs) keys.push_back(pair.first);
    return keys;
}

// The tree, with the object values as they are now.
void describe(OscQuery& query, const PlayerContext& context, const StatusPairs& status, const StatusPairs& objects) {
    query.objectKeys = keysOf(objects);
    query.published.setNodes(describeNamespace(context.registry.commands, status, objects));
}

}  // namespace

void addOscQueryOptions(OptionTable& table, OscQuerySettings& settings, LaunchSettings& launch) {
    // settings is captured by reference and read when a sender is judged, so the order of the
    // options does not matter; it must live as long as launch uses this function.
    launch.remoteWherever = [&settings](const ReplyTarget& sender) {
        return isWebSocketTarget(sender) && !settings.localClients;
    };
    table.add({"--oscquery", "[PORT]",
               "describe the namespace over OSCQuery: HTTP and WebSocket on TCP port PORT (default " +
                   std::to_string(kOscQueryPort) + ") of the listen address",
               [&settings](const std::string& value) {
                   settings.enabled = true;
                   if (value.empty()) return std::string();
                   char* end = nullptr;
                   const long number = std::strtol(value.c_str(), &end, 10);
                   // strtol stops at the first character it cannot use, so "80x" leaves end at the
                   // x and "abc" at the a. A number too large for a long comes back as the largest
                   // long and fails the range check.
                   if (*end != '\0' || number < kLowestPort || number > kHighestPort) {
                       return "\"" + value + "\" is not a port from 1 to 65535";
                   }
                   settings.port = static_cast<int>(number);
                   return std::string();
               }});
    table.add({"--oscquery-origin", "ORIGIN",
               "let web pages from ORIGIN (\"http://host:port\", \"null\" for a page opened from a file, \"*\" for "
               "any) use the OSCQuery server beside its own; may be given again",
               [&settings](const std::string& value) {
                   if (value.empty()) return std::string("an origin is needed");
                   settings.origins.push_back(value);
                   return std::string();
               }});
    table.add({"--oscquery-local-clients", "",
               "take OSCQuery's WebSocket clients as senders on this machine: the files they name may be anywhere, "
               "and refusals quote the lines of files to them",
               [&settings](const std::string&) {
                   settings.localClients = true;
                   return std::string();
               }});
}

bool startOscQuery(OscQuery& query, const PlayerContext& context, int oscPort, const std::string& listenAddress) {
    if (!query.settings.enabled) return true;
    // The tree is set before the server exists, so no client can be given an empty one.
    describe(query, context, gatherStatus(context.registry.status, context),
             gatherStatus(context.registry.objectValues, context));
    auto server = std::make_unique<QueryServer>(query.published, query.inbox);
    const std::string problem = server->start(listenAddress, query.settings.port,
                                              {kServiceName, listenAddress, oscPort, 0}, query.settings.origins);
    // On failure the server dies with this scope and query.server stays null, which leaves the
    // later calls without effect.
    if (!problem.empty()) {
        std::fprintf(stderr, "pathorb: oscquery: cannot listen on TCP port %d: %s\n", query.settings.port,
                     problem.c_str());
        return false;
    }
    // The sink gets the plain pointer; moving the unique_ptr on the next line changes the owner,
    // not the server's address.
    query.replies.attach(StreamKind::webSocket, server.get());
    query.server = std::move(server);
    // Must follow the move, since it returns early without query.server. The first look at the
    // memory publishes every value, so they are there before the address is printed.
    publishOscQueryValues(query, context);
    std::printf("oscquery on http://%s:%d/\n", listenAddress.c_str(), query.server->boundPort());
    std::fflush(stdout);
    query.advert = std::make_unique<DnsSdAdvert>();
    const std::string unadvertised = query.advert->advertise(kServiceName, query.server->boundPort(), listenAddress);
    if (!unadvertised.empty()) {
        std::fprintf(stderr, "pathorb: oscquery: not advertised over DNS-SD (%s)\n", unadvertised.c_str());
    }
    // A failed advertisement is only reported: the server still answers whoever knows its address.
    return true;
}

void publishOscQueryValues(OscQuery& query, const PlayerContext& context) {
    if (!query.server) return;
    StatusPairs values = gatherStatus(context.registry.status, context);
    const StatusPairs objects = gatherStatus(context.registry.objectValues, context);
    // Only the keys are compared, in order, so a changed value alone does not rebuild the tree.
    // This comes before the insert below because describe takes the status and the object values
    // apart.
    if (keysOf(objects) != query.objectKeys) describe(query, context, values, objects);
    values.insert(values.end(), objects.begin(), objects.end());
    query.published.publish(valuesToPublish(query.memory, values, context.nowMicros));
    // Runs even when no value changed, or the replies held would stay held.
    query.replies.release();
}

void holdOscQueryReplies(OscQuery& query) {
    if (query.server) query.replies.hold();
}
