#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "ofxOscDecoder.h"
#include "ofxOscMessage.h"
#include "oscStreamFraming.h"

// Receives OSC packets over TCP on a port of one local IPv4 address and queues the
// messages they carry, in arrival order, for the main thread to take as it takes the UDP
// receiver's (hasWaitingMessages, getNextMessage); sends packets back on a connection in
// the framing that connection uses (oscStreamFraming.h).
//
// Each connection is a sender of its own: its messages carry the peer's address and, as
// their remote port, the connection's number plus the sender base given at setup (so
// that the caller can keep them apart from UDP ports); each of its packets is numbered,
// as the UDP receiver numbers datagrams. A packet decodes as a datagram does
// (decodeReceivedDatagram, within kLargestOscStreamPacket bytes).
//
// A thread of its own owns every socket (non-blocking, polled): it accepts, reads,
// deframes, decodes and queues, and writes what waits to be sent. The main thread's calls
// hold a lock for their own duration only, so it never waits for the network:
//   - at most kMostConnections at once; one more is closed as soon as it is accepted;
//   - what waits to be sent to a connection is at most kSendQueueBytes: a send past it
//     drops the connection (a reader that stopped reading holds up nothing else);
//   - a connection whose framing fails (a packet too long, a negative size) is closed;
//     a connection closed midway through a packet loses that packet alone;
//   - while kQueueBytesLimit of messages wait to be taken, nothing more is read, and
//     TCP holds the peers back.
// Each connection the server ends is named on standard error with why. Destruction stops
// the thread and closes every connection.
class OscTcpServer {
public:
    static constexpr std::size_t kMostConnections = 64;
    static constexpr std::size_t kSendQueueBytes = 4u << 20;
    static constexpr std::size_t kQueueBytesLimit = 256u << 20;

    OscTcpServer();
    ~OscTcpServer();
    OscTcpServer(const OscTcpServer&) = delete;
    OscTcpServer& operator=(const OscTcpServer&) = delete;

    // As the UDP receiver's: call before setup.
    void takeWidely(const std::string& prefix) { wide.prefix = prefix; }
    void takeWidelyWhen(std::function<bool(const std::string& address)> rule) { wide.rule = std::move(rule); }

    // Binds listenAddress:port (port 0: one the system picks) and starts the thread;
    // returns "" or why it could not.
    std::string setup(int port, const std::string& listenAddress, StreamFraming framing, int senderBase);
    int boundPort() const { return bound; }

    bool hasWaitingMessages();
    bool getNextMessage(ofxOscMessage* message);

    // Any thread: packet (an OSC packet's bytes) to the sender on that remote port, framed
    // as its connection frames; nothing when it is gone.
    void send(int senderPort, const std::string& packet);
    // The remote ports of the senders whose connection ended since the last call, with
    // their hosts.
    std::vector<std::pair<std::string, int>> takeClosedSenders();

    std::size_t connections() const { return open.load(std::memory_order_relaxed); }
    // Connections the server ended (a reader behind, a framing fault), and those closed
    // at once for being past kMostConnections.
    uint64_t connectionsDropped() const { return dropped.load(std::memory_order_relaxed); }
    uint64_t connectionsRefused() const { return refused.load(std::memory_order_relaxed); }

    struct Connection;  // the thread's own (oscTcpServer.cpp)

private:
    // What waits to be sent to one connection: the main thread adds packets, the
    // thread takes them to write.
    struct Outbox {
        StreamFraming framing = StreamFraming::automatic;
        std::deque<std::string> packets;
        std::size_t unsent = 0;  // these and those the thread took and has not yet written
        bool overflowed = false;
    };

    void run();
    void accept();
    // Keeps the connections for which ended is false, in their order.
    void dropWhere(const std::function<bool(Connection&)>& ended);
    bool readFrom(Connection& connection);
    bool takeOutgoing(Connection& connection);
    bool writeTo(Connection& connection);
    void queuePacket(Connection& connection, const std::string& packet);
    void close(Connection& connection, const std::string& reason);
    void wake();
    void shutdown();

    WideAddresses wide;
    StreamFraming framing = StreamFraming::automatic;
    int senderBase = 0;
    int listenFd = -1;
    int wakeFd = -1;
    int bound = 0;
    std::atomic<bool> stopping{false};
    std::thread worker;
    std::vector<std::unique_ptr<Connection>> live;  // the thread's
    int nextNumber = 1;                             // the thread's
    uint64_t packets = 0;                           // the thread's
    std::vector<char> readBuffer;                   // the thread's

    std::mutex lock;  // everything below
    std::deque<std::pair<ofxOscMessage, std::size_t>> queue;
    std::size_t queuedBytes = 0;
    std::unordered_map<int, Outbox> outboxes;  // by sender port
    std::vector<std::pair<std::string, int>> closed;

    std::atomic<std::size_t> open{0};
    std::atomic<uint64_t> dropped{0};
    std::atomic<uint64_t> refused{0};
};
