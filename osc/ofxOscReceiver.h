#pragma once

#include <sys/socket.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ofxOscDecoder.h"
#include "ofxOscMessage.h"

// Receives OSC datagrams on a UDP port of one local IPv4 address (the loopback address
// unless told otherwise) and queues the messages they carry, in arrival order, for the
// main thread to take.
//
// A listener thread owns the socket: it waits for a datagram or the stop signal,
// decodes, and appends to the queue under the lock. The main thread's has-waiting test
// and take-next hold the same lock only for their own duration, so the frame loop never
// waits for the network. Destruction stops the thread and discards what is still queued.
class ofxOscReceiver {
public:
    // Largest datagram whose messages are taken; from anything longer none is. Peers
    // rely on this exact size: it sets the longest file name a file command can carry
    // (4043 bytes, a 4096-byte datagram), so a larger limit would change which commands
    // arrive. Messages under a wide prefix (see takeWidely) are the exception.
    static constexpr std::size_t kDatagramBufferSize = kNarrowDatagramLimit;

    ofxOscReceiver() = default;
    ~ofxOscReceiver();
    ofxOscReceiver(const ofxOscReceiver&) = delete;
    ofxOscReceiver& operator=(const ofxOscReceiver&) = delete;

    static constexpr const char* kLoopbackAddress = "127.0.0.1";
    // The socket's receive buffer asked for: datagrams wait there while the listener
    // cannot read (the process stopped, a flood); the kernel's default holds only a few
    // hundred small ones. Granted past the system's cap where the process may.
    static constexpr std::size_t kReceiveBufferBytes = 4u << 20;
    // What the queue may hold (datagrams and messages, near enough) before further
    // datagrams are dropped, and counted, rather than kept: a flood the main thread
    // cannot keep up with must not take all memory.
    static constexpr std::size_t kQueueBytesLimit = 256u << 20;

    // Binds listenAddress:port (a dotted IPv4 address; "0.0.0.0" is every interface) and
    // starts the listener thread. On failure writes one line naming the port and the
    // reason to standard error and returns false.
    bool setup(int port, const std::string& listenAddress = kLoopbackAddress);

    // Messages whose address starts with prefix are taken as decodeOscDatagram's wide
    // prefix takes them: from datagrams of any size UDP carries, with every argument
    // type. Call before setup.
    void takeWidely(const std::string& prefix) { wide.prefix = prefix; }
    // Messages for which rule(address) holds are taken so too; rule runs on the listener
    // thread. Call before setup.
    void takeWidelyWhen(std::function<bool(const std::string& address)> rule) { wide.rule = std::move(rule); }

    bool hasWaitingMessages();
    // Copies the oldest queued message into message (address, remote end, time tag, its
    // datagram, then its
    // arguments appended after any already there, and its decode fault if it has one)
    // and removes it from the queue.
    // Returns false, leaving message untouched, when the queue is empty.
    bool getNextMessage(ofxOscMessage* message);

    // Most messages that were ever waiting at once, and how many getNextMessage has
    // handed over; for measuring floods.
    std::size_t peakQueueLength();
    std::size_t messagesTaken();
    // Datagrams lost before they were read: those the kernel dropped because the
    // receive buffer was full (as the last datagram read says) and those the full queue
    // turned away.
    uint64_t datagramsDropped();

private:
    void listen();
    void receivePending(char* buffer);
    void noteKernelDrops(msghdr& header);
    void queueDatagram(std::vector<ofxOscMessage>& messages, std::size_t length);
    void shutdown();

    WideAddresses wide;
    int socketFd = -1;
    int stopEventFd = -1;
    std::thread listener;
    std::mutex queueLock;
    struct Queued {
        ofxOscMessage message;
        std::size_t bytes;
    };
    std::deque<Queued> queue;
    std::size_t queuedBytes = 0;
    uint64_t queueDrops = 0;
    std::atomic<uint64_t> kernelDrops{0};
    std::size_t peakLength = 0;
    std::size_t taken = 0;
    uint64_t datagramsTaken = 0;  // the listener's alone
};
