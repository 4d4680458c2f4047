#include "player/launchSettings.h"

#include <arpa/inet.h>

#include <cstdint>

namespace {

// The first byte of every loopback address: 127.0.0.0/8.
constexpr uint32_t kLoopbackNet = 127;

}  // namespace

LaunchSettings launchSettings;

bool LaunchSettings::listensBeyondLoopback() const {
    in_addr parsed{};
    // An address that does not parse is treated as the wider case: confined.
    if (::inet_pton(AF_INET, listenAddress.c_str(), &parsed) != 1) return true;
    return (ntohl(parsed.s_addr) >> 24) != kLoopbackNet;
}
