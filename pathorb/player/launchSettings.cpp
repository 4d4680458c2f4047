#include "player/launchSettings.h"

#include <arpa/inet.h>

#include <cstdint>

namespace {

// The first byte of every loopback address: 127.0.0.0/8.
constexpr uint32_t kLoopbackNet = 127;

}  // namespace

bool isLoopbackAddress(const std::string& address) {
    in_addr parsed{};
    if (::inet_pton(AF_INET, address.c_str(), &parsed) != 1) return false;
    return (ntohl(parsed.s_addr) >> 24) == kLoopbackNet;
}

// An address that does not parse is treated as the wider case: confined.
bool LaunchSettings::listensBeyondLoopback() const { return !isLoopbackAddress(listenAddress); }

bool LaunchSettings::takesAsRemoteWherever(const ReplyTarget& sender) const {
    return remoteWherever && remoteWherever(sender);
}

bool LaunchSettings::isRemoteSender(const ReplyTarget& sender) const {
    return !isLoopbackAddress(sender.host) || takesAsRemoteWherever(sender);
}
