/*
 * Judges a request by two headers, each with its own comparison. An Origin must match a listed one
 * as a whole string, case and port included, while a Host is first cut down to a bare lower-case
 * name, so its port plays no part. Both checks pass a missing header, and both pass everything
 * once the user has listed kAnyOrigin.
 */
#include "oscquery/allowedOrigins.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>

#include "player/launchSettings.h"

namespace {

constexpr const char* kEveryAddress = "0.0.0.0";

bool listed(const std::vector<std::string>& origins, const std::string& origin) {
    return std::find(origins.begin(), origins.end(), origin) != origins.end();
}

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The name of "name:port", "[v6]:port" or a bare name, in lower case, without a final dot.
std::string nameOfHost(const std::string& host) {
    std::string name = host;
    if (!name.empty() && name.front() == '[') {
        const std::size_t end = name.find(']');
        if (end == std::string::npos) return {};
        name = name.substr(1, end - 1);
    } else if (name.find(':') == name.rfind(':')) {
        // At most one colon means "name:port" or a bare name; two or more, as in "::1", mean an
        // IPv6 address without brackets, kept whole. Without a colon find gives npos, and substr
        // keeps everything.
        name = name.substr(0, name.find(':'));
    }
    if (!name.empty() && name.back() == '.') name.pop_back();
    return lowerCase(name);
}

bool isAddress(const std::string& name) {
    unsigned char address[16];
    return ::inet_pton(AF_INET, name.c_str(), address) == 1 || ::inet_pton(AF_INET6, name.c_str(), address) == 1;
}

// The host of "scheme://host[:port]".
std::string hostOfOrigin(const std::string& origin) {
    const std::size_t start = origin.find("://");
    return start == std::string::npos ? std::string() : nameOfHost(origin.substr(start + 3));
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

std::vector<std::string> AllowedOrigins::ownHostNames() {
    std::vector<std::string> names = {"localhost"};
    // Zeroed and one byte longer than gethostname is told, so that a name cut short still ends in
    // a null.
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) == 0 && name[0] != '\0') {
        names.push_back(lowerCase(name));
        names.push_back(lowerCase(name) + ".local");
    }
    return names;
}

bool hostAllowed(const AllowedOrigins& origins, const std::optional<std::string>& host) {
    if (!host) return true;
    const std::string name = nameOfHost(*host);
    if (isAddress(name) || listed(origins.ownNames, name) || listed(origins.allowed, kAnyOrigin)) return true;
    return std::any_of(origins.allowed.begin(), origins.allowed.end(),
                       [&](const std::string& allowed) { return hostOfOrigin(allowed) == name; });
}

bool originAllowed(const AllowedOrigins& origins, const std::optional<std::string>& origin) {
    if (!origin) return true;
    return listed(origins.allowed, kAnyOrigin) || listed(origins.own, *origin) || listed(origins.allowed, *origin);
}
