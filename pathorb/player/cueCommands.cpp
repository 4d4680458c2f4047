#include "player/cueCommands.h"

#include <algorithm>
#include <string>

#include "player/dispatch.h"

namespace {

CommandOutcome clearCommand(CueQueue& cues) { return CommandOutcome::done({static_cast<int32_t>(cues.clear())}); }

struct Refusal {
    std::string word;
    std::string reason;
};

// The fail replies message would draw at its tag for what is known on arrival: one for
// each command it reaches (with kRefusedWithItsBundle for one that fits), or one for a
// message that reaches none; empty when it can run.
std::vector<Refusal> refusalsOnArrival(const RoutedMessage& message) {
    if (const std::string refusal = routingRefusal(message); !refusal.empty()) {
        return {{commandWord(message.getAddress()), refusal}};
    }
    std::vector<Refusal> refusals;
    bool runs = true;
    for (const PlayerCommand* command : message.routing.reached) {
        std::string mismatch = signatureMismatch(command->signature, message);
        if (!mismatch.empty()) runs = false;
        refusals.push_back({commandWord(command->address), mismatch.empty() ? kRefusedWithItsBundle : mismatch});
    }
    if (runs) refusals.clear();
    return refusals;
}

// A bundle is its datagram's (or its stream packet's): each receiver numbers them, and
// the sender tells two receivers' numbers apart. Messages that came in no datagram (a
// WebSocket's) go by their sender and tag.
bool sameBundle(const ofxOscMessage& one, const ofxOscMessage& other) {
    const bool sameSender = one.getRemotePort() == other.getRemotePort() && one.getRemoteIp() == other.getRemoteIp();
    if (one.getDatagramSerial() != 0 || other.getDatagramSerial() != 0) {
        return one.getDatagramSerial() == other.getDatagramSerial() && sameSender;
    }
    return one.getTimeTag() == other.getTimeTag() && sameSender;
}

}  // namespace

void addCueCommands(CommandTable& table, CueQueue& cues) {
    table.add({"/pathorb/cues/clear", "", "forget every cue waiting for its time tag; done with how many",
               [&cues](PlayerCall&) { return clearCommand(cues); }, DuringLoads::answerAtOnce});
}

void addCueStatus(std::vector<StatusSource>& sources, const CueQueue& cues) {
    sources.push_back([&cues](const PlayerContext&, StatusPairs& pairs) {
        pairs.emplace_back("cues", static_cast<int32_t>(cues.size()));
    });
}

bool isCue(const RoutedMessage& message, uint64_t now) {
    return CueQueue::isAhead(message, now) && message.routing.forPlayer;
}

bool ArrivingCues::take(const RoutedMessage& message, uint64_t now) {
    // The controller's messages of the bundle arriving act now without ending it.
    if (!bundle.empty() && !sameBundle(bundle.front(), message)) settle();
    if (!isCue(message, now)) return false;
    bundle.push_back(message);
    return true;
}

void ArrivingCues::settle() {
    if (bundle.empty()) return;
    std::vector<RoutedMessage> arrived;
    arrived.swap(bundle);
    const bool runs = std::all_of(arrived.begin(), arrived.end(),
                                  [](const RoutedMessage& message) { return refusalsOnArrival(message).empty(); });
    if (!runs) {
        refuse(arrived, kRefusedWithItsBundle);
        return;
    }
    const std::string refusal = cues.refusalOf(arrived);
    if (!refusal.empty()) {
        refuse(arrived, refusal);
        return;
    }
    cues.add(std::move(arrived));
}

void ArrivingCues::refuse(const std::vector<RoutedMessage>& refused, const std::string& reason) {
    for (const RoutedMessage& message : refused) {
        const ReplyTarget sender{message.getRemoteIp(), message.getRemotePort()};
        std::vector<Refusal> refusals = refusalsOnArrival(message);
        if (refusals.empty()) {
            for (const PlayerCommand* command : message.routing.reached) {
                refusals.push_back({commandWord(command->address), reason});
            }
        }
        for (const Refusal& refusal : refusals) sendFail(replies, sender, refusal.word, refusal.reason);
    }
}
