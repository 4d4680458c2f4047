#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "ofxOscMessage.h"

// Everything the player sends goes through PlayerReplies, aimed at an IPv4 address and
// port: the source of the command answered, or a subscriber. Replies have these forms:
//   /pathorb/done <command> [values]     a command was handled
//   /pathorb/fail <command> <reason>     a command was refused; nothing changed
//   any other /pathorb/ message          status, pong, namespace entries, pushes
// <command> is the command's address after "/pathorb/" ("seek", "seek/fraction",
// "record/stop"), so that no two commands answer with the same word.
// Tests give the player a recording implementation and watch it without sockets.

struct ReplyTarget {
    std::string host;  // dotted IPv4
    int port = 0;
    bool operator==(const ReplyTarget& other) const { return host == other.host && port == other.port; }
};

using ReplyValue = std::variant<int32_t, float, std::string>;

class PlayerReplies {
public:
    virtual ~PlayerReplies() = default;
    virtual void send(const ReplyTarget& target, const ofxOscMessage& message) = 0;
    // The targets that refused something sent to them (nobody listens on their port any
    // more) since the last call, each once.
    virtual std::vector<ReplyTarget> takeRefusedTargets() { return {}; }
};

// The program's own: one UDP socket that sends each message bare (no bundle around it, so
// that clients which dispatch per message see it) to any target. The socket asks for the
// errors of what it sent (IP_RECVERR): a target whose host answers "port unreachable"
// is named, with the datagram's own destination, on the socket's error queue.
class UdpPlayerReplies : public PlayerReplies {
public:
    UdpPlayerReplies();
    ~UdpPlayerReplies() override;
    UdpPlayerReplies(const UdpPlayerReplies&) = delete;
    UdpPlayerReplies& operator=(const UdpPlayerReplies&) = delete;
    void send(const ReplyTarget& target, const ofxOscMessage& message) override;
    std::vector<ReplyTarget> takeRefusedTargets() override;

private:
    void readErrorQueue();

    int socketFd = -1;
    std::vector<ReplyTarget> refused;
};

ofxOscMessage makeReply(const std::string& address, const std::vector<ReplyValue>& values);
void sendDone(PlayerReplies& replies, const ReplyTarget& target, const std::string& command,
              const std::vector<ReplyValue>& values = {});
void sendFail(PlayerReplies& replies, const ReplyTarget& target, const std::string& command, const std::string& reason);
