#include "player/replies.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "ofxOscEncoder.h"
#include "player/namespaceWords.h"

UdpPlayerReplies::UdpPlayerReplies() : socketFd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}

UdpPlayerReplies::~UdpPlayerReplies() {
    if (socketFd >= 0) ::close(socketFd);
}

void UdpPlayerReplies::send(const ReplyTarget& target, const ofxOscMessage& message) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(target.port));
    if (socketFd < 0 || ::inet_pton(AF_INET, target.host.c_str(), &address.sin_addr) != 1) return;
    std::vector<char> buffer(kOscSendBufferSize);
    const std::size_t size = encodeOscMessage(message, buffer.data(), buffer.size());
    if (size == 0) return;
    // Nobody listening at a target is the target's affair: the outcome is not looked at.
    [[maybe_unused]] const ssize_t sent = ::sendto(socketFd, buffer.data(), size, MSG_DONTWAIT,
                                                   reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

ofxOscMessage makeReply(const std::string& address, const std::vector<ReplyValue>& values) {
    ofxOscMessage message;
    message.setAddress(address);
    for (const ReplyValue& value : values) {
        if (const auto* i = std::get_if<int32_t>(&value)) message.addIntArg(*i);
        if (const auto* f = std::get_if<float>(&value)) message.addFloatArg(*f);
        if (const auto* s = std::get_if<std::string>(&value)) message.addStringArg(*s);
    }
    return message;
}

void sendDone(PlayerReplies& replies, const ReplyTarget& target, const std::string& command,
              const std::vector<ReplyValue>& values) {
    std::vector<ReplyValue> arguments = {command};
    arguments.insert(arguments.end(), values.begin(), values.end());
    replies.send(target, makeReply(kDoneAddress, arguments));
}

void sendFail(PlayerReplies& replies, const ReplyTarget& target, const std::string& command,
              const std::string& reason) {
    replies.send(target, makeReply(kFailAddress, {command, reason}));
}
