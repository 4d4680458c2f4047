/*
 * Keeps the one link record that the controller's code shares, and derives from its host the local
 * address on which replies are awaited.
 */
#include "link.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cstdint>

#include "ofxOscReceiver.h"
#include "settings.h"

namespace {

// The first byte of every loopback address: 127.0.0.0/8.
constexpr uint32_t kLoopbackNet = 127;

// The IPv4 address host resolves to first, as the visualizer's sender resolves it.
bool firstIpv4Address(const std::string& host, in_addr& address) {
    addrinfo hints{};
    // Restricting the lookup to IPv4 is what makes the cast to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
    // Copied out before the list that holds it is freed.
    address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    ::freeaddrinfo(found);
    return true;
}

ControllerLink& currentLink() {
    static ControllerLink link{kTargetHost, kCommandPort, kReplyPort};
    return link;
}

}  // namespace

std::string replyListenAddress(const std::string& targetHost) {
    in_addr address{};
    if (!firstIpv4Address(targetHost, address) || (ntohl(address.s_addr) >> 24) != kLoopbackNet) {
        return ofxOscReceiver::kLoopbackAddress;
    }
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

const ControllerLink& controllerLink() { return currentLink(); }

void setControllerLink(const ControllerLink& link) { currentLink() = link; }
