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
        socklen_t fromLength = sizeof from;
        // MSG_TRUNC makes recvfrom report the datagram's real length, so that one cut
        // short by the buffer is recognised and dropped rather than half-read.
        const ssize_t length = ::recvfrom(socketFd, buffer, kLargestOscDatagram, MSG_DONTWAIT | MSG_TRUNC,
                                          reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (length < 0) return;  // nothing more waiting, or a failed receive: no message
        if (static_cast<std::size_t>(length) > kLargestOscDatagram) continue;

        char host[INET_ADDRSTRLEN] = "";
        ::inet_ntop(AF_INET, &from.sin_addr, host, sizeof host);
        std::vector<ofxOscMessage> messages =
            decodeReceivedDatagram(buffer, static_cast<std::size_t>(length), host, ntohs(from.sin_port), wide);
        if (messages.empty()) continue;
        ++datagramsTaken;
        for (ofxOscMessage& message : messages) message.setDatagram(datagramsTaken, static_cast<std::size_t>(length));

        std::lock_guard<std::mutex> lock(queueLock);
        for (ofxOscMessage& message : messages) queue.push_back(std::move(message));
        if (queue.size() > peakLength) peakLength = queue.size();
    }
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
        oldest = std::move(queue.front());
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

std::size_t ofxOscReceiver::messagesTaken() {
    std::lock_guard<std::mutex> lock(queueLock);
    return taken;
}
