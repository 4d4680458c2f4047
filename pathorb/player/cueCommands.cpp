#include "player/cueCommands.h"

#include <string>

#include "player/dispatch.h"

namespace {

CommandOutcome clearCommand(CueQueue& cues) { return CommandOutcome::done({static_cast<int32_t>(cues.clear())}); }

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

bool cueForLater(CueQueue& cues, const RoutedMessage& message, uint64_t now, PlayerReplies& replies) {
    if (!isCue(message, now)) return false;
    const std::string refusal = cues.add(message);
    if (!refusal.empty()) {
        sendFail(replies, {message.getRemoteIp(), message.getRemotePort()}, commandWord(message.getAddress()), refusal);
    }
    return true;
}
