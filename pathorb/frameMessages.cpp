/*
 * Runs one frame's message work in a fixed sequence: finished loads go in, the message sources are
 * drained in turn, due cues are released, then come the row cap and the final pushes. A message
 * that runs now goes through the handle lambda, whether it comes from a source or out of the cue
 * queue. The whole frame shares one PlayerContext and one time tag.
 */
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
    // Read once for the frame: keeping a cue, timing a late message and releasing due cues all
    // measure against this same instant.
    const uint64_t now = timeTagOf(std::chrono::system_clock::now());
    LoadingState& loading = session.loading;
    holdOscQueryReplies(session.oscQuery);
    finishLoads(loading, context, coreReplies);
    finishPathLoads(session.paths, context);
    const CommandTable& commands = context.registry.commands;
    const auto handle = [&](const RoutedMessage& message, const CueTiming* cue) {
        holdOscQueryReplies(session.oscQuery);
        holdRowCapBefore(message.getAddress(), loading, context);
        if (message.routing.forPlayer) {
            // Lives to the end of this block, so the following and publishing calls below run
            // outside this sender's Answering.
            const ReplyBudget::Answering answering(session.budget, message, context.nowMicros);
            dispatchRouted(message, context, cue);
        } else {
            followCoreCommand(handleCommand(message, session.visualizer, coreReplies, kPointFileName, &loading.loads,
                                            session.launch.replyPort),
                              context);
        }
        followMainRow(session.paths, context);
        publishOscQueryValues(session.oscQuery, context);
        // Each message's change is pushed on its own, not merged with the next one's.
        publishPlayerChanges(context);
    };
    // A cue waits for its time first, and then for a load as its command declares.
    const auto waits = [&](const RoutedMessage& message) {
        // A cue does not wait here even while a load runs, so it can reach the queue at once;
        // mayGo makes the load test when its time comes.
        return !isCue(message, now) && message.routing.waitsForLoads;
    };
    ArrivingCues arriving(session.cues, context.replies);
    const auto keptAsCue = [&](const RoutedMessage& message) {
        const ReplyBudget::Answering answering(session.budget, message, context.nowMicros);
        return arriving.take(message, now);
    };
    const auto arrived = [&](const RoutedMessage& message) {
        if (keptAsCue(message)) return;
        // A tag already passed runs now, and says so as a cue does.
        const CueTiming timing{message.getTimeTag(), now};
        // An immediate message gets a null cue; a tagged one carries its tag and the frame's time
        // along.
        handle(message, message.isImmediate() ? nullptr : &timing);
    };
    handleCommandsAroundLoads(receiver, loading.held, loading.loads, commands, waits, arrived);
    // Settled after each source is drained, and before releaseDue reads the same queue.
    arriving.settle();
    // The player's messages that WebSocket clients sent, handled alike.
    handleCommandsAroundLoads(session.oscQuery.inbox, loading.held, loading.loads, commands, waits, arrived);
    arriving.settle();
    // And those of the connections of OSC over TCP.
    if (session.tcp.server) {
        handleCommandsAroundLoads(*session.tcp.server, loading.held, loading.loads, commands, waits, arrived);
        arriving.settle();
    }
    const auto mayGo = [&](const RoutedMessage& message) {
        return !(loading.loads.busy() && message.routing.waitsForLoads);
    };
    session.cues.releaseDue(now, mayGo, [&](const RoutedMessage& message) {
        const CueTiming timing{message.getTimeTag(), now};
        handle(message, &timing);
    });
    dropRowsBeyondCap(loading, context, loading.maxRows);
    // Catches changes made outside handle, such as a finished load or rows just dropped.
    publishPlayerChanges(context);
    publishPathChanges(session.paths, context);
    publishOscQueryValues(session.oscQuery, context);
}
