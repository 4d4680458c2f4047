#include "frameMessages.h"

#include <chrono>
#include <cstdint>

#include "commandHandling.h"
#include "loading/heldCommands.h"
#include "loading/loadingFrame.h"
#include "loading/rowCap.h"
#include "ofClock.h"
#include "oscquery/oscQuery.h"
#include "paths/pathCommands.h"
#include "player/cueCommands.h"
#include "player/dispatch.h"
#include "player/subscriptions.h"
#include "pointTable.h"

void handleFrameMessages(Session& session, ofxOscReceiver& receiver, ReplySender& coreReplies) {
    PlayerContext context = session.context(ofGetSystemTimeMicros());
    const uint64_t now = timeTagOf(std::chrono::system_clock::now());
    LoadingState& loading = session.loading;
    finishLoads(loading, context, coreReplies);
    finishPathLoads(session.paths);
    const auto handle = [&](const ofxOscMessage& message, const CueTiming* cue) {
        holdRowCapBefore(message.getAddress(), loading, context);
        if (isPlayerAddress(message.getAddress())) {
            dispatchPlayerMessage(message, context, cue);
        } else {
            followCoreCommand(handleCommand(message, session.visualizer, coreReplies, kPointFileName, &loading.loads,
                                            session.launch.replyPort),
                              context);
        }
        followMainRow(session.paths, context);
        // Each message's change is pushed on its own, not merged with the next one's.
        publishPlayerChanges(context);
    };
    // A cue waits for its time first, and then for a load as its command declares.
    const auto waits = [&](const ofxOscMessage& message) {
        return !isCue(message, now) && waitsForLoads(message, context.registry.commands);
    };
    const auto arrived = [&](const ofxOscMessage& message) {
        if (cueForLater(session.cues, message, now, context.replies)) return;
        // A tag already passed runs now, and says so as a cue does.
        const CueTiming timing{message.getTimeTag(), now};
        handle(message, message.isImmediate() ? nullptr : &timing);
    };
    handleCommandsAroundLoads(receiver, loading.held, loading.loads, waits, arrived);
    // The player's messages that WebSocket clients sent, handled alike.
    handleCommandsAroundLoads(session.oscQuery.inbox, loading.held, loading.loads, waits, arrived);
    const auto mayGo = [&](const ofxOscMessage& message) {
        return !(loading.loads.busy() && waitsForLoads(message, context.registry.commands));
    };
    session.cues.releaseDue(now, mayGo, [&](const ofxOscMessage& message) {
        const CueTiming timing{message.getTimeTag(), now};
        handle(message, &timing);
    });
    dropRowsBeyondCap(loading, context, loading.maxRows);
    publishPlayerChanges(context);
    publishPathChanges(session.paths, context);
    publishOscQueryValues(session.oscQuery, context);
}
