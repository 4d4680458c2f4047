#include "player/dispatch.h"

#include "player/namespaceWords.h"
#include "player/playerState.h"
#include "player/registry.h"
#include "player/transport.h"
#include "pointTable.h"
#include "state.h"

bool isPlayerAddress(const std::string& address) { return address.rfind(kPlayerPrefix, 0) == 0; }

void dispatchPlayerMessage(const ofxOscMessage& message, PlayerContext& context) {
    const std::string& address = message.getAddress();
    PlayerCall call{context, message, {message.getRemoteIp(), message.getRemotePort()}};
    const std::string word = commandWord(address);
    const PlayerCommand* command = context.registry.commands.find(address);
    if (!command) {
        sendFail(context.replies, call.sender, word, "unknown address " + address);
        return;
    }
    const std::string mismatch = signatureMismatch(command->signature, message);
    if (!mismatch.empty()) {
        sendFail(context.replies, call.sender, word, mismatch);
        return;
    }
    const CommandOutcome outcome = command->handler(call);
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
            break;
        case CoreCommand::fps:
        case CoreCommand::none:
            break;
    }
}
