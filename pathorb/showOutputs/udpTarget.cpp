/*
 * Parses a target's text, resolves its host and sends datagrams to it through a socket that
 * UdpTarget owns. open has to succeed before send does anything; the address and port are kept in
 * network byte order, ready for each send.
 */
#include "showOutputs/udpTarget.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

std::optional<HostAndPort> parseHostAndPort(const std::string& text, std::optional<int> defaultPort) {
    const std::size_t colon = text.rfind(':');
    HostAndPort target;
    if (colon == std::string::npos) {
        if (!defaultPort) return std::nullopt;
        target = {text, *defaultPort};
    } else {
        const std::string port = text.substr(colon + 1);
        // Digits only and at most five of them, so atoi cannot overflow; the range test below then
        // refuses a port such as 70000.
        if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) {
            return std::nullopt;
        }
        target = {text.substr(0, colon), std::atoi(port.c_str())};
    }
    if (target.host.empty() || target.port < 1 || target.port > 65535) return std::nullopt;
    return target;
}

UdpTarget::~UdpTarget() { close(); }

// The source is left with -1, so its destructor does not close the descriptor that has moved here.
UdpTarget::UdpTarget(UdpTarget&& other) noexcept
    : socketFd(std::exchange(other.socketFd, -1)), address(other.address), port(other.port) {}

UdpTarget& UdpTarget::operator=(UdpTarget&& other) noexcept {
    if (this != &other) {
        close();
        socketFd = std::exchange(other.socketFd, -1);
        address = other.address;
        port = other.port;
    }
    return *this;
}

std::string UdpTarget::open(const HostAndPort& target) {
    // The old socket goes first, so a failed open leaves the target closed and send skips.
    close();
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(target.host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
        return "\"" + target.host + "\" is no IPv4 host";
    }
    address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    ::freeaddrinfo(found);
    port = htons(static_cast<uint16_t>(target.port));
    // Non-blocking, so that a full send buffer cannot hold up the caller.
    socketFd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socketFd < 0) return std::string("no socket: ") + std::strerror(errno);
    // IN_MULTICAST expects host byte order, hence the ntohl.
    if (IN_MULTICAST(ntohl(address))) {
        const unsigned char hops = 1;
        ::setsockopt(socketFd, IPPROTO_IP, IP_MULTICAST_TTL, &hops, sizeof hops);
    }
    return {};
}

void UdpTarget::close() {
    if (socketFd >= 0) ::close(socketFd);
    socketFd = -1;
}

void UdpTarget::send(const uint8_t* bytes, std::size_t length) {
    if (socketFd < 0) return;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = address;
    to.sin_port = port;
    // A full send buffer or nobody listening drops this datagram; the next frame sends anew.
    (void)::sendto(socketFd, bytes, length, MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}
