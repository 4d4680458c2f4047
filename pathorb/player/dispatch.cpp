#include "player/dispatch.h"

#include <optional>
#include <vector>

#include "player/addressPattern.h"
#include "player/namespaceWords.h"
#include "player/playerState.h"
#include "player/registry.h"
#include "player/transport.h"
#include "pointTable.h"
#include "state.h"

namespace {

constexpr const char* kPlayerWord = "pathorb";

// The commands address reaches: its own, or those its pattern matches, in table order.
// Empty when none; fault says why when the pattern is malformed.
std::vector<const PlayerCommand*> commandsReached(const std::string& address, const CommandTable& commands,
                                                  std::string& fault) {
    std::vector<const PlayerCommand*> reached;
    if (!hasPatternCharacters(address)) {
        if (const PlayerCommand* command = commands.find(address)) reached.push_back(command);
        return reached;
    }
    const std::optional<AddressPattern> pattern = AddressPattern::parse(address, fault);
    if (!pattern) return reached;
    for (const PlayerCommand& command : commands.commands()) {
        if (pattern->matches(command.address)) reached.push_back(&command);
    }
    return reached;
}

void sendCued(PlayerReplies& replies, const ReplyTarget& sender, const std::string& word, const CueTiming& cue) {
    ofxOscMessage cued;
    cued.setAddress(kCuedAddress);
    cued.addStringArg(word);
    cued.addTimeTagArg(cue.tag);
    cued.addTimeTagArg(cue.applied);
    replies.send(sender, cued);
}

void runCommand(const PlayerCommand& command, const ofxOscMessage& message, PlayerContext& context,
                const CueTiming* cue) {
    PlayerCall call{context, message, {message.getRemoteIp(), message.getRemotePort()}};
    const std::string word = commandWord(command.address);
    if (cue) sendCued(context.replies, call.sender, word, *cue);
    const std::string mismatch = signatureMismatch(command.signature, message);
    if (!mismatch.empty()) {
        sendFail(context.replies, call.sender, word, mismatch);
        return;
    }
    const CommandOutcome outcome = command.handler(call);
    for (const ofxOscMessage& reply : outcome.messages) context.replies.send(call.sender, reply);
    switch (outcome.kind) {
        case CommandOutcome::Kind::done:
            sendDone(context.replies, call.sender, word, outcome.values);
            break;
        case CommandOutcome::Kind::fail:
            sendFail(context.replies, call.sender, word, outcome.reason);
            break;
        case CommandOutcome::Kind::reply:
        case CommandOutcome::Kind::pending:
            break;
    }
}

}  // namespace

bool isPlayerAddress(const std::string& address) {
    if (address.rfind(kPlayerPrefix, 0) == 0) return true;
    if (!hasPatternCharacters(address)) return false;
    std::string fault;
    const std::optional<AddressPattern> pattern = AddressPattern::parse(address, fault);
    return pattern && pattern->firstPartMatches(kPlayerWord);
}

void dispatchPlayerMessage(const ofxOscMessage& message, PlayerContext& context, const CueTiming* cue) {
    const std::string& address = message.getAddress();
    std::string fault;
    const std::vector<const PlayerCommand*> reached = commandsReached(address, context.registry.commands, fault);
    const ReplyTarget sender{message.getRemoteIp(), message.getRemotePort()};
    if (!fault.empty()) {
        sendFail(context.replies, sender, commandWord(address), "malformed address pattern " + address + ": " + fault);
        return;
    }
    if (reached.empty()) {
        sendFail(context.replies, sender, commandWord(address), "unknown address " + address);
        return;
    }
    if (reached.size() == 1 && reached[0]->address == address) {
        runCommand(*reached[0], message, context, cue);
        return;
    }
    // Each command reads the address it was reached by (its word, a deferred reply's).
    for (const PlayerCommand* command : reached) {
        ofxOscMessage matched = message;
        matched.setAddress(command->address);
        runCommand(*command, matched, context, cue);
    }
}

bool playerMessageWaitsForLoads(const std::string& address, const CommandTable& commands) {
    std::string fault;
    for (const PlayerCommand* command : commandsReached(address, commands, fault)) {
        if (command->duringLoads == DuringLoads::wait) return true;
    }
    return false;
}

void followCoreCommand(CoreCommand command, PlayerContext& context) {
    switch (command) {
        case CoreCommand::start:
            context.player.paused = false;
            break;
        case CoreCommand::file:
            context.player.file = kPointFileName;
            break;
        case CoreCommand::gotoRow:
            leaveEnd(context.player);
            context.player.rowNamed = true;
            break;
        case CoreCommand::fps:
        case CoreCommand::none:
            break;
    }
}
