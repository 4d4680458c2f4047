#include "oscquery/allowedOrigins.h"

#include <algorithm>

#include "player/launchSettings.h"

namespace {

constexpr const char* kEveryAddress = "0.0.0.0";

bool listed(const std::vector<std::string>& origins, const std::string& origin) {
    return std::find(origins.begin(), origins.end(), origin) != origins.end();
}

}  // namespace

std::vector<std::string> ownOrigins(const std::string& listenAddress, int port) {
    const std::string suffix = ":" + std::to_string(port);
    std::vector<std::string> origins;
    if (listenAddress != kEveryAddress) origins.push_back("http://" + listenAddress + suffix);
    if (listenAddress == kEveryAddress || isLoopbackAddress(listenAddress)) {
        for (const char* host : {"localhost", "127.0.0.1"}) {
            const std::string origin = "http://" + std::string(host) + suffix;
            if (!listed(origins, origin)) origins.push_back(origin);
        }
    }
    return origins;
}

bool originAllowed(const AllowedOrigins& origins, const std::optional<std::string>& origin) {
    if (!origin) return true;
    return listed(origins.allowed, kAnyOrigin) || listed(origins.own, *origin) || listed(origins.allowed, *origin);
}
