#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "ofxOscMessage.h"
#include "player/replies.h"

// Beyond loopback a datagram's source can be forged, and every reply then lands on
// whoever the forger named; so there the replies are bounded, on the sink that sends
// them:
//   - the replies to one datagram come to at most kReplyBytesPerDatagramByte times its
//     bytes (those of all its messages together, each pattern's commands included);
//   - the replies to one host come to at most kReplyBytesPerSecond bytes a second, and as
//     many at once (a bucket of that many bytes that refills as time passes).
// The first reply a bound cuts is replaced by one /pathorb/fail <its word> "replies cut:
// ..." saying which bound; the rest of that datagram's replies are dropped. Room for that
// notice is kept within both bounds, so that it never passes them.
//
// Only what is sent while a message is answered (an Answering lives), to that message's
// host, counts: pushes to subscribers and replies that follow later (a load's) pass as
// they are, and so does everything to loopback, for messages that came in no datagram
// (keys) and for those of a stream (WebSocket clients, OSC over TCP), whose peer cannot
// be forged.
constexpr std::size_t kReplyBytesPerDatagramByte = 8;
constexpr double kReplyBytesPerSecond = 65536;

class ReplyBudget : public PlayerReplies {
public:
    explicit ReplyBudget(PlayerReplies& sink);

    // Charges what is sent to heard's host, while it lives, to heard's datagram and host.
    // One at a time.
    class Answering {
    public:
        Answering(ReplyBudget& budget, const ofxOscMessage& heard, int64_t nowMicros);
        ~Answering();
        Answering(const Answering&) = delete;
        Answering& operator=(const Answering&) = delete;

    private:
        ReplyBudget& budget;
    };

    void send(const ReplyTarget& target, const ofxOscMessage& message) override;
    std::vector<ReplyTarget> takeRefusedTargets() override { return sink.takeRefusedTargets(); }

private:
    struct HostAccount {
        uint64_t datagram = 0;  // the serial of the datagram answered last
        std::size_t datagramBytes = 0;
        std::size_t datagramLeft = 0;  // what its replies may still take
        bool datagramCut = false;      // its notice is sent
        double bucket = kReplyBytesPerSecond;
        int64_t refilledMicros = 0;
    };

    void open(const ofxOscMessage& heard, int64_t nowMicros);
    void forgetFullBuckets(int64_t nowMicros);

    PlayerReplies& sink;
    std::unordered_map<std::string, HostAccount> hosts;
    HostAccount* answering = nullptr;  // while a message from beyond loopback is answered
    std::string answeringHost;
};
