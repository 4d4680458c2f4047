#include "ofxOscReceiver.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

void reportSetupFailure(int port, const char* reason) {
    std::fprintf(stderr, "%s: cannot listen for OSC on UDP port %d: %s\n", program_invocation_short_name, port, reason);
}

// Asks for a receive buffer of kReceiveBufferBytes: past the system's cap too when the
// process may (SO_RCVBUFFORCE), else up to the cap; the kernel's own default is kept
// when neither is granted.
void enlargeReceiveBuffer(int socketFd) {
    const int bytes = static_cast<int>(ofxOscReceiver::kReceiveBufferBytes);
    if (::setsockopt(socketFd, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes) == 0) return;
    ::setsockopt(socketFd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

// What a queued message holds in memory, near enough: its share of its datagram (the
// first message of a datagram carries it all) and the message itself.
constexpr std::size_t kBytesPerQueuedMessage = 256;

}  // namespace

ofxOscReceiver::~ofxOscReceiver() { shutdown(); }

bool ofxOscReceiver::setup(int port, const std::string& listenAddress) {
    shutdown();
    in_addr boundAddress{};
    if (::inet_pton(AF_INET, listenAddress.c_str(), &boundAddress) != 1) {
        reportSetupFailure(port, ("\"" + listenAddress + "\" is not an IPv4 address").c_str());
        return false;
    }
    socketFd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socketFd < 0) {
        reportSetupFailure(port, std::strerror(errno));
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    // Loopback by default: the commands come from the same machine, and nobody else
    // needs to be able to steer the programs unless the caller says so.
    address.sin_addr = boundAddress;
    if (::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        reportSetupFailure(port, std::strerror(errno));
        ::close(socketFd);
        socketFd = -1;
        return false;
    }
    enlargeReceiveBuffer(socketFd);
    // Every datagram read then says how many the kernel dropped on this socket so far.
    const int on = 1;
    ::setsockopt(socketFd, SOL_SOCKET, SO_RXQ_OVFL, &on, sizeof on);
    stopEventFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stopEventFd < 0) {
        reportSetupFailure(port, std::strerror(errno));
        ::close(socketFd);
        socketFd = -1;
        return false;
    }
    listener = std::thread(&ofxOscReceiver::listen, this);
    return true;
}

void ofxOscReceiver::shutdown() {
    if (listener.joinable()) {
        // The event stays signalled until read, so a stop that comes before the thread
        // has started waiting is not lost.
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t written = ::write(stopEventFd, &one, sizeof one);
        listener.join();
    }
    if (stopEventFd >= 0) ::close(stopEventFd);
    if (socketFd >= 0) ::close(socketFd);
    stopEventFd = -1;
    socketFd = -1;
    std::lock_guard<std::mutex> lock(queueLock);
    queue.clear();
    queuedBytes = 0;
}

void ofxOscReceiver::listen() {
    std::vector<char> buffer(kLargestOscDatagram);
    pollfd waitFor[2] = {{socketFd, POLLIN, 0}, {stopEventFd, POLLIN, 0}};
    for (;;) {
        if (::poll(waitFor, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (waitFor[1].revents != 0) return;
        if (waitFor[0].revents != 0) receivePending(buffer.data());
    }
}

// Takes the datagrams already waiting on the socket, a bounded number at a time so
// that a flood cannot keep the thread from seeing the stop signal.
void ofxOscReceiver::receivePending(char* buffer) {
    constexpr int kDatagramsPerWake = 256;
    for (int taken = 0; taken < kDatagramsPerWake; ++taken) {
        sockaddr_in from{};
        iovec data{buffer, kLargestOscDatagram};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(uint32_t))];
        msghdr header{};
        header.msg_name = &from;
        header.msg_namelen = sizeof from;
        header.msg_iov = &data;
        header.msg_iovlen = 1;
        header.msg_control = control;
        header.msg_controllen = sizeof control;
        // MSG_TRUNC makes recvmsg report the datagram's real length, so that one cut
        // short by the buffer is recognised and dropped rather than half-read.
        const ssize_t length = ::recvmsg(socketFd, &header, MSG_DONTWAIT | MSG_TRUNC);
        if (length < 0) return;  // nothing more waiting, or a failed receive: no message
        noteKernelDrops(header);
        if (static_cast<std::size_t>(length) > kLargestOscDatagram) continue;

        char host[INET_ADDRSTRLEN] = "";
        ::inet_ntop(AF_INET, &from.sin_addr, host, sizeof host);
        std::vector<ofxOscMessage> messages =
            decodeReceivedDatagram(buffer, static_cast<std::size_t>(length), host, ntohs(from.sin_port), wide);
        if (messages.empty()) continue;
        ++datagramsTaken;
        for (ofxOscMessage& message : messages) message.setDatagram(datagramsTaken, static_cast<std::size_t>(length));
        queueDatagram(messages, static_cast<std::size_t>(length));
    }
}

void ofxOscReceiver::noteKernelDrops(msghdr& header) {
    for (cmsghdr* part = CMSG_FIRSTHDR(&header); part; part = CMSG_NXTHDR(&header, part)) {
        if (part->cmsg_level != SOL_SOCKET || part->cmsg_type != SO_RXQ_OVFL) continue;
        uint32_t dropped = 0;
        std::memcpy(&dropped, CMSG_DATA(part), sizeof dropped);
        kernelDrops.store(dropped, std::memory_order_relaxed);
    }
}

void ofxOscReceiver::queueDatagram(std::vector<ofxOscMessage>& messages, std::size_t length) {
    std::lock_guard<std::mutex> lock(queueLock);
    const std::size_t bytes = length + messages.size() * kBytesPerQueuedMessage;
    if (queuedBytes + bytes > kQueueBytesLimit) {
        ++queueDrops;
        return;
    }
    queuedBytes += bytes;
    bool first = true;
    for (ofxOscMessage& message : messages) {
        queue.push_back({std::move(message), kBytesPerQueuedMessage + (first ? length : 0)});
        first = false;
    }
    if (queue.size() > peakLength) peakLength = queue.size();
}

bool ofxOscReceiver::hasWaitingMessages() {
    std::lock_guard<std::mutex> lock(queueLock);
    return !queue.empty();
}

bool ofxOscReceiver::getNextMessage(ofxOscMessage* message) {
    ofxOscMessage oldest;
    {
        std::lock_guard<std::mutex> lock(queueLock);
        if (queue.empty()) return false;
        oldest = std::move(queue.front().message);
        queuedBytes -= queue.front().bytes;
        queue.pop_front();
        ++taken;
    }
    message->setAddress(oldest.getAddress());
    message->setRemoteEndpoint(oldest.getRemoteIp(), oldest.getRemotePort());
    message->setTimeTag(oldest.getTimeTag());
    message->setDatagram(oldest.getDatagramSerial(), oldest.getDatagramBytes());
    message->appendArgsOf(oldest);
    return true;
}

std::size_t ofxOscReceiver::peakQueueLength() {
    std::lock_guard<std::mutex> lock(queueLock);
    return peakLength;
}

uint64_t ofxOscReceiver::datagramsDropped() {
    std::lock_guard<std::mutex> lock(queueLock);
    return kernelDrops.load(std::memory_order_relaxed) + queueDrops;
}

std::size_t ofxOscReceiver::messagesTaken() {
    std::lock_guard<std::mutex> lock(queueLock);
    return taken;
}
