/*
 * Sends OSC replies as UDP datagrams from one unconnected socket and gathers the targets that
 * refused them. A refusal comes back later, as an ICMP error on the socket's error queue; send and
 * takeRefusedTargets both empty that queue through readErrorQueue into the shared list refused.
 * sendDone and sendFail shape the two answers to a command and hand them to whichever
 * PlayerReplies they are given.
 */
#include "player/replies.h"

#include <arpa/inet.h>
#include <errno.h>
#include <linux/errqueue.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ofxOscEncoder.h"
#include "player/namespaceWords.h"

namespace {

// Port unreachable means the host answered but nothing listens on that port. Errors raised
// locally, or for an unreachable host or network, do not count as a refusal.
bool isPortUnreachable(const sock_extended_err& error) {
    return error.ee_origin == SO_EE_ORIGIN_ICMP && error.ee_type == ICMP_DEST_UNREACH &&
           error.ee_code == ICMP_PORT_UNREACH;
}

}  // namespace

UdpPlayerReplies::UdpPlayerReplies() : socketFd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    const int on = 1;
    // Without IP_RECVERR, Linux does not pass ICMP errors on to an unconnected UDP socket, and no
    // refusal would be seen.
    if (socketFd >= 0) ::setsockopt(socketFd, IPPROTO_IP, IP_RECVERR, &on, sizeof on);
}

UdpPlayerReplies::~UdpPlayerReplies() {
    if (socketFd >= 0) ::close(socketFd);
}

void UdpPlayerReplies::send(const ReplyTarget& target, const ofxOscMessage& message) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(target.port));
    // The host must be a dotted IPv4 address; a name is not looked up, and its message is dropped
    // without a word.
    if (socketFd < 0 || ::inet_pton(AF_INET, target.host.c_str(), &address.sin_addr) != 1) return;
    std::vector<char> buffer(kOscSendBufferSize);
    const std::size_t size = encodeOscMessage(message, buffer.data(), buffer.size());
    if (size == 0) {
        std::fprintf(stderr, "%s: reply %s not sent: larger than the %zu-byte send buffer, its strings cut\n",
                     program_invocation_short_name, message.getAddress().c_str(), kOscSendBufferSize);
        return;
    }
    const auto sendOnce = [&] {
        // MSG_DONTWAIT drops the reply when the socket's buffer is full instead of holding up the
        // caller.
        return ::sendto(socketFd, buffer.data(), size, MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&address),
                        sizeof address);
    };
    // The socket reports an earlier target's refusal on the next send, which then sends
    // nothing: that refusal is taken off the queue and this message sent once more.
    // Otherwise nobody listening at a target is the target's affair.
    if (sendOnce() < 0 && errno == ECONNREFUSED) {
        // Reading the queue also notes the earlier target in refused, so takeRefusedTargets can
        // still report it.
        readErrorQueue();
        [[maybe_unused]] const ssize_t sent = sendOnce();
    }
}

std::vector<ReplyTarget> UdpPlayerReplies::takeRefusedTargets() {
    // Refusals that came in since the last send are still with the kernel, so they are fetched
    // before the list is handed over.
    readErrorQueue();
    std::vector<ReplyTarget> taken;
    // The swap leaves refused empty, so a refusal is handed out once.
    taken.swap(refused);
    return taken;
}

void UdpPlayerReplies::readErrorQueue() {
    if (socketFd < 0) return;
    for (;;) {
        // For an error-queue read, the kernel fills this with the address the failed datagram was
        // sent to, which is the target itself.
        sockaddr_in destination{};
        char payload[1];
        // One byte is enough, since the returned datagram's content is not used and the rest is
        // cut off.
        iovec data{payload, sizeof payload};
        // Room for the error record and the address of the host reporting it, aligned so that the
        // CMSG macros can read headers in place.
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(sock_extended_err) + sizeof(sockaddr_in))];
        msghdr message{};
        message.msg_name = &destination;
        message.msg_namelen = sizeof destination;
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        // Each call takes one queued error; an empty queue makes it fail at once, which ends the
        // loop.
        if (::recvmsg(socketFd, &message, MSG_ERRQUEUE | MSG_DONTWAIT) < 0) return;
        for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
            if (header->cmsg_level != IPPROTO_IP || header->cmsg_type != IP_RECVERR) continue;
            sock_extended_err error;
            std::memcpy(&error, CMSG_DATA(header), sizeof error);
            if (!isPortUnreachable(error)) continue;
            char host[INET_ADDRSTRLEN] = "";
            ::inet_ntop(AF_INET, &destination.sin_addr, host, sizeof host);
            const ReplyTarget target{host, ntohs(destination.sin_port)};
            // Several replies lost to one target leave a single entry.
            if (std::find(refused.begin(), refused.end(), target) == refused.end()) refused.push_back(target);
        }
    }
}

ofxOscMessage makeReply(const std::string& address, const std::vector<ReplyValue>& values) {
    ofxOscMessage message;
    message.setAddress(address);
    for (const ReplyValue& value : values) {
        // A ReplyValue holds one alternative at a time, so at most one of these tests adds an
        // argument and the order of values is kept.
        if (const auto* i = std::get_if<int32_t>(&value)) message.addIntArg(*i);
        if (const auto* f = std::get_if<float>(&value)) message.addFloatArg(*f);
        if (const auto* s = std::get_if<std::string>(&value)) message.addStringArg(*s);
    }
    return message;
}

void sendDone(PlayerReplies& replies, const ReplyTarget& target, const std::string& command,
              const std::vector<ReplyValue>& values) {
    // The command goes first, so the receiver can tell what is answered: "range" with 2 and 4 is
    // sent as "range", 2, 4.
    std::vector<ReplyValue> arguments = {command};
    arguments.insert(arguments.end(), values.begin(), values.end());
    replies.send(target, makeReply(kDoneAddress, arguments));
}

void sendFail(PlayerReplies& replies, const ReplyTarget& target, const std::string& command,
              const std::string& reason) {
    replies.send(target, makeReply(kFailAddress, {command, reason}));
}
