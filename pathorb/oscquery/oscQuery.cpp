#include "oscquery/oscQuery.h"

#include <cstdio>
#include <cstdlib>

#include "player/registry.h"
#include "player/statusReport.h"

namespace {

constexpr long kLowestPort = 1;
constexpr long kHighestPort = 65535;
constexpr const char* kServiceName = "pathorb";

}  // namespace

void addOscQueryOptions(OptionTable& table, OscQuerySettings& settings) {
    table.add({"--oscquery", "[PORT]",
               "describe the namespace over OSCQuery: HTTP and WebSocket on TCP port PORT (default " +
                   std::to_string(kOscQueryPort) + ") of the listen address",
               [&settings](const std::string& value) {
                   settings.enabled = true;
                   if (value.empty()) return std::string();
                   char* end = nullptr;
                   const long number = std::strtol(value.c_str(), &end, 10);
                   if (*end != '\0' || number < kLowestPort || number > kHighestPort) {
                       return "\"" + value + "\" is not a port from 1 to 65535";
                   }
                   settings.port = static_cast<int>(number);
                   return std::string();
               }});
}

bool startOscQuery(OscQuery& query, const PlayerContext& context, int oscPort, const std::string& listenAddress) {
    if (!query.settings.enabled) return true;
    query.published.setNodes(
        describeNamespace(context.registry.commands, gatherStatus(context.registry.status, context)));
    auto server = std::make_unique<QueryServer>(query.published, query.inbox);
    const std::string problem =
        server->start(listenAddress, query.settings.port, {kServiceName, listenAddress, oscPort, 0});
    if (!problem.empty()) {
        std::fprintf(stderr, "pathorb: oscquery: cannot listen on TCP port %d: %s\n", query.settings.port,
                     problem.c_str());
        return false;
    }
    query.replies.attach(server.get());
    query.server = std::move(server);
    publishOscQueryValues(query, context);
    std::printf("oscquery on http://%s:%d/\n", listenAddress.c_str(), query.server->boundPort());
    std::fflush(stdout);
    query.advert = std::make_unique<DnsSdAdvert>();
    const std::string unadvertised = query.advert->advertise(kServiceName, query.server->boundPort());
    if (!unadvertised.empty()) {
        std::fprintf(stderr, "pathorb: oscquery: not advertised over DNS-SD (%s)\n", unadvertised.c_str());
    }
    return true;
}

void publishOscQueryValues(OscQuery& query, const PlayerContext& context) {
    if (!query.server) return;
    query.published.publish(
        valuesToPublish(query.memory, gatherStatus(context.registry.status, context), context.nowMicros));
}
