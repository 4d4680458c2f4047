#pragma once

// The other end of the OSC layer in socket tests: a plain UDP socket on 127.0.0.1 that
// sends raw datagrams and, when bound, receives them. Tests run in a network namespace
// of their own, so fixed ports are safe.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <stdexcept>
#include <vector>

namespace osc_test {

class UdpTestPeer {
public:
    // An unbound peer only sends; its source port is picked by the system on first send.
    UdpTestPeer() : fd(::socket(AF_INET, SOCK_DGRAM, 0)) {
        if (fd < 0) throw std::runtime_error("no socket");
    }
    // A peer bound to 127.0.0.1:port also receives.
    explicit UdpTestPeer(int port) : UdpTestPeer() {
        sockaddr_in address = loopback(port);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            throw std::runtime_error("cannot bind the test peer");
        }
    }
    ~UdpTestPeer() { ::close(fd); }
    UdpTestPeer(const UdpTestPeer&) = delete;
    UdpTestPeer& operator=(const UdpTestPeer&) = delete;

    void sendTo(int port, const std::vector<char>& datagram) const {
        sockaddr_in address = loopback(port);
        ::sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }

    // The next datagram, or nothing when none comes within timeoutMs.
    std::optional<std::vector<char>> receive(int timeoutMs) const {
        pollfd waitFor = {fd, POLLIN, 0};
        if (::poll(&waitFor, 1, timeoutMs) != 1) return std::nullopt;
        std::vector<char> buffer(65536);
        const ssize_t length = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (length < 0) return std::nullopt;
        buffer.resize(static_cast<std::size_t>(length));
        return buffer;
    }

    int localPort() const {
        sockaddr_in address{};
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        return ntohs(address.sin_port);
    }

private:
    static sockaddr_in loopback(int port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }

    int fd;
};

}  // namespace osc_test
