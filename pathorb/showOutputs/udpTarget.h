#pragma once

// Where a show output sends its datagrams: an IPv4 host (a name, an address or a
// multicast group) and a UDP port, written "HOST:PORT" (or "HOST" where the output has a
// port of its own). Datagrams to a multicast group stay on the local network (a hop of
// one). Nobody listening at the target is not an error: a show network's receivers come
// and go.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

struct HostAndPort {
    std::string host;
    int port = 0;
    std::string text() const { return host + ":" + std::to_string(port); }
    bool operator==(const HostAndPort& other) const { return host == other.host && port == other.port; }
};

// "HOST:PORT", or "HOST" alone when defaultPort is given; nothing when the text is not
// one (no host, a port that is not 1 to 65535).
std::optional<HostAndPort> parseHostAndPort(const std::string& text, std::optional<int> defaultPort = std::nullopt);

class UdpTarget {
public:
    UdpTarget() = default;
    ~UdpTarget();
    UdpTarget(const UdpTarget&) = delete;
    UdpTarget& operator=(const UdpTarget&) = delete;
    UdpTarget(UdpTarget&& other) noexcept;
    UdpTarget& operator=(UdpTarget&& other) noexcept;

    // Resolves the host and opens a socket for it; empty when it could, else why not.
    std::string open(const HostAndPort& target);
    void close();
    bool isOpen() const { return socketFd >= 0; }
    // One datagram; skipped when not open.
    void send(const uint8_t* bytes, std::size_t length);

private:
    int socketFd = -1;
    uint32_t address = 0;  // network byte order
    uint16_t port = 0;     // network byte order
};
