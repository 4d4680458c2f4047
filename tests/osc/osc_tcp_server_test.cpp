// The OSC over TCP server over real sockets on 127.0.0.1, its thread beside the test's
// (the main thread's part): each connection a sender named by its own port past the
// base, its packets numbered; what is sent back framed as the connection frames; a
// connection that ends is named once; a reader that stops reading is dropped once what
// waits for it passes the bound, and the others go on.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "ofxOscEncoder.h"
#include "oscTcpServer.h"

namespace {

constexpr int kSenderBase = 100000;
// Only bounds a wait for what should come; nothing here measures speed.
constexpr auto kPatience = std::chrono::seconds(20);

bool waitUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::string encoded(const std::string& address, int32_t value) {
    ofxOscMessage message;
    message.setAddress(address);
    message.addIntArg(value);
    std::string bytes(kOscSendBufferSize, '\0');
    bytes.resize(encodeOscMessage(message, bytes.data(), bytes.size()));
    return bytes;
}

class Client {
public:
    explicit Client(int port, int receiveBuffer = 0) : fd(::socket(AF_INET, SOCK_STREAM, 0)) {
        if (receiveBuffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~Client() { close(); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    void close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    void send(const std::string& bytes) const {
        ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), 0), ssize_t(bytes.size()));
    }
    // At least count bytes, or what came before the wait ran out or the stream ended.
    std::string receive(std::size_t count) const {
        std::string got;
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
            pollfd wait{fd, POLLIN, 0};
            if (::poll(&wait, 1, 100) <= 0) continue;
            char buffer[4096];
            const ssize_t length = ::recv(fd, buffer, sizeof buffer, 0);
            if (length <= 0) break;
            got.append(buffer, static_cast<std::size_t>(length));
        }
        return got;
    }

    int fd;
    bool connected = false;
};

class OscTcpServerTest : public ::testing::Test {
protected:
    void start(StreamFraming framing) {
        ASSERT_EQ(server.setup(0, "127.0.0.1", framing, kSenderBase), "");
        ASSERT_GT(server.boundPort(), 0);
    }
    ofxOscMessage next() {
        ofxOscMessage message;
        EXPECT_TRUE(waitUntil([&] { return server.hasWaitingMessages(); }));
        EXPECT_TRUE(server.getNextMessage(&message));
        return message;
    }

    OscTcpServer server;
};

TEST_F(OscTcpServerTest, EachConnectionIsASenderAnsweredInItsOwnFraming) {
    start(StreamFraming::automatic);
    server.takeWidely("/pathorb/");
    Client sized(server.boundPort());
    Client slip(server.boundPort());
    ASSERT_TRUE(sized.connected && slip.connected);
    const std::string seek = encoded("/pathorb/seek", 4);
    sized.send(framePacket(StreamFraming::size, seek) + framePacket(StreamFraming::size, encoded("/pathorb/seek", 5)));
    const ofxOscMessage first = next();
    const ofxOscMessage second = next();
    EXPECT_EQ(first.getAddress(), "/pathorb/seek");
    EXPECT_EQ((std::pair{first.getArgAsInt32(0), second.getArgAsInt32(0)}), (std::pair{4, 5}));
    EXPECT_EQ(first.getRemoteIp(), "127.0.0.1");
    EXPECT_EQ(first.getRemotePort(), kSenderBase + 1);
    EXPECT_EQ((std::pair{first.getDatagramSerial(), second.getDatagramSerial()}),
              (std::pair{uint64_t{1}, uint64_t{2}}));
    slip.send(framePacket(StreamFraming::slip, seek));
    EXPECT_EQ(next().getRemotePort(), kSenderBase + 2);
    EXPECT_TRUE(waitUntil([&] { return server.connections() == 2; }));

    const std::string pong = encoded("/pathorb/pong", 1);
    server.send(kSenderBase + 1, pong);
    server.send(kSenderBase + 2, pong);
    const std::string framedSize = framePacket(StreamFraming::size, pong);
    const std::string framedSlip = framePacket(StreamFraming::slip, pong);
    EXPECT_EQ(sized.receive(framedSize.size()), framedSize);
    EXPECT_EQ(slip.receive(framedSlip.size()), framedSlip);

    sized.close();
    std::vector<std::pair<std::string, int>> closed;
    EXPECT_TRUE(waitUntil([&] {
        for (auto& gone : server.takeClosedSenders()) closed.push_back(gone);
        return !closed.empty();
    }));
    EXPECT_EQ(closed, (std::vector<std::pair<std::string, int>>{{"127.0.0.1", kSenderBase + 1}}));
    EXPECT_EQ(server.connectionsDropped(), 0u);
    server.send(kSenderBase + 1, pong);  // gone: nothing, and nothing breaks
}

TEST_F(OscTcpServerTest, AReaderThatStopsReadingIsDroppedAndTheOthersGoOn) {
    start(StreamFraming::size);
    Client stuck(server.boundPort(), 4096);
    Client reader(server.boundPort());
    ASSERT_TRUE(stuck.connected && reader.connected);
    ASSERT_TRUE(waitUntil([&] { return server.connections() == 2; }));
    const std::string packet(8192, 'x');
    // Past the kernel's buffers and the send queue together, a little at a time as
    // replies come.
    for (int sent = 0; sent < 2000 && server.connectionsDropped() == 0; ++sent) {
        server.send(kSenderBase + 1, packet);
        if (sent % 100 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(waitUntil([&] { return server.connectionsDropped() == 1 && server.connections() == 1; }));
    const std::string framed = framePacket(StreamFraming::size, packet);
    server.send(kSenderBase + 2, packet);
    EXPECT_EQ(reader.receive(framed.size()), framed);
}

TEST_F(OscTcpServerTest, PastTheBoundAConnectionIsClosedAtOnce) {
    start(StreamFraming::automatic);
    std::vector<std::unique_ptr<Client>> clients;
    for (std::size_t count = 0; count <= OscTcpServer::kMostConnections; ++count) {
        clients.push_back(std::make_unique<Client>(server.boundPort()));
    }
    EXPECT_TRUE(waitUntil([&] { return server.connectionsRefused() == 1; }));
    EXPECT_EQ(server.connections(), OscTcpServer::kMostConnections);
    EXPECT_EQ(clients.back()->receive(1), "");  // its end came at once
}

}  // namespace
