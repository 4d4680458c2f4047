#include "ofxOscSender.h"

#include <errno.h>
#include <ip/UdpSocket.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <exception>
#include <vector>

#include "ofxOscEncoder.h"

namespace {

// The first IPv4 address of host, in host byte order, or 0 when it has none.
uint32_t resolveIpv4(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return 0;
    const uint32_t address = ntohl(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
    ::freeaddrinfo(found);
    return address;
}

}  // namespace

ofxOscSender::ofxOscSender() = default;
ofxOscSender::~ofxOscSender() = default;

bool ofxOscSender::setup(const std::string& host, int port) {
    close();
    targetHost = host;
    targetPort = port;
    targetAddress = host.empty() ? 0 : resolveIpv4(host);
    if (targetAddress == 0) {
        std::fprintf(stderr, "%s: cannot send OSC to \"%s\": the name does not resolve to an IPv4 address\n",
                     program_invocation_short_name, host.c_str());
        return false;
    }
    try {
        socket = std::make_unique<UdpTransmitSocket>(IpEndpointName(targetAddress, port));
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s: cannot open an OSC socket to %s:%d: %s\n", program_invocation_short_name,
                     host.c_str(), port, failure.what());
        targetAddress = 0;
        return false;
    }
    return true;
}

void ofxOscSender::close() {
    socket.reset();
    targetAddress = 0;
}

bool ofxOscSender::targetsLoopback() const { return socket && (targetAddress >> 24) == 127; }

void ofxOscSender::sendMessage(const ofxOscMessage& message) {
    if (!socket) {
        std::fprintf(stderr, "%s: OSC message \"%s\" not sent: no destination\n", program_invocation_short_name,
                     message.getAddress().c_str());
        return;
    }
    std::vector<char> buffer(kOscSendBufferSize);
    const std::size_t size = encodeOscBundle(message, buffer.data(), buffer.size());
    if (size == 0) {
        std::fprintf(stderr, "%s: OSC message \"%s\" not sent: larger than the %zu-byte send buffer\n",
                     program_invocation_short_name, message.getAddress().c_str(), kOscSendBufferSize);
        return;
    }
    try {
        socket->Send(buffer.data(), size);
    } catch (const std::exception&) {
        // A connected UDP socket reports an earlier datagram's ICMP refusal on a later
        // send; nobody listening is not an error for the sender.
    }
}
