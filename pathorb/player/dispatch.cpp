#include "player/dispatch.h"

#include <optional>
#include <vector>

#include "player/namespaceWords.h"
#include "player/playerState.h"
#include "player/registry.h"
#include "player/transport.h"
#include "pointTable.h"
#include "state.h"

namespace {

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
    // Sent before the check, so a refused cue still reports its timing ahead of the fail reply.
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
        // A reply's messages went out in the loop above; a pending command answers later through
        // its Completion.
        case CommandOutcome::Kind::reply:
        case CommandOutcome::Kind::pending:
            break;
    }
}

}  // namespace

void dispatchPlayerMessage(const ofxOscMessage& message, PlayerContext& context, const CueTiming* cue) {
    dispatchRouted(routeMessage(message, context.registry.commands), context, cue);
}

void dispatchRouted(const RoutedMessage& message, PlayerContext& context, const CueTiming* cue) {
    const std::string& address = message.getAddress();
    const std::vector<const PlayerCommand*>& reached = message.routing.reached;
    const ReplyTarget sender{message.getRemoteIp(), message.getRemotePort()};
    if (const std::string refusal = routingRefusal(message); !refusal.empty()) {
        sendFail(context.replies, sender, commandWord(address), refusal);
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
            context.player.nameRow();
            break;
        case CoreCommand::fps:
        case CoreCommand::none:
            break;
    }
}
