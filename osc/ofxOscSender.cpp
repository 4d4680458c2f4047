#include "ofxOscSender.h"

#include <errno.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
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

// A UDP socket connected to address:port, or -1 with errno set.
int openConnectedSocket(uint32_t address, int port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(static_cast<uint16_t>(port));
    target.sin_addr.s_addr = htonl(address);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
        const int reason = errno;
        ::close(fd);
        errno = reason;
        return -1;
    }
    return fd;
}

// The name a line on standard error gives a message: a slash-led address is the
// message's name; the programs' own messages carry a host as their address pattern
// and are named by their first argument (file, Start, Goto, fps, Done).
std::string messageName(const ofxOscMessage& message) {
    const std::string& address = message.getAddress();
    if (!address.empty() && address[0] == '/') return address;
    if (message.getNumArgs() > 0 && message.getArgType(0) == OFXOSC_TYPE_STRING) return message.getArgAsString(0);
    return address;
}

}  // namespace

ofxOscSender::ofxOscSender() = default;
ofxOscSender::~ofxOscSender() { close(); }

bool ofxOscSender::setup(const std::string& host, int port) {
    close();
    targetHost = host;
    targetPort = port;
    const uint32_t address = host.empty() ? 0 : resolveIpv4(host);
    if (address == 0) {
        std::fprintf(stderr, "%s: cannot send OSC to \"%s\": the name does not resolve to an IPv4 address\n",
                     program_invocation_short_name, host.c_str());
        return false;
    }
    socketFd = openConnectedSocket(address, port);
    if (socketFd < 0) {
        std::fprintf(stderr, "%s: cannot open an OSC socket to %s:%d: %s\n", program_invocation_short_name,
                     host.c_str(), port, std::strerror(errno));
        return false;
    }
    targetAddress = address;
    return true;
}

void ofxOscSender::close() {
    if (socketFd >= 0) ::close(socketFd);
    socketFd = -1;
    targetAddress = 0;
}

bool ofxOscSender::targetsLoopback() const { return socketFd >= 0 && (targetAddress >> 24) == 127; }

void ofxOscSender::sendMessage(const ofxOscMessage& message) {
    if (socketFd < 0) {
        std::fprintf(stderr, "%s: OSC message \"%s\" not sent: no destination\n", program_invocation_short_name,
                     messageName(message).c_str());
        return;
    }
    std::vector<char> buffer(kOscSendBufferSize);
    const std::size_t size = encodeOscBundle(message, buffer.data(), buffer.size());
    if (size == 0) {
        std::fprintf(stderr, "%s: OSC message \"%s\" not sent: larger than the %zu-byte send buffer\n",
                     program_invocation_short_name, messageName(message).c_str(), kOscSendBufferSize);
        return;
    }
    // A connected UDP socket reports the refusal of an earlier datagram (nobody listened
    // then) on the next send, which then sends nothing. That refusal is not this
    // message's: sending once more puts it on the wire.
    if (::send(socketFd, buffer.data(), size, 0) < 0 && errno == ECONNREFUSED) {
        [[maybe_unused]] const ssize_t sent = ::send(socketFd, buffer.data(), size, 0);
    }
}
