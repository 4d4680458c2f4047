/*
 * Holds the list of push targets and tells them what changed in the player since the last look.
 * publishPlayerChanges compares the current row and state with the PushMemory kept in the player,
 * sends a push where they differ and stores what was sent. The flag raised when "once" ends is
 * sent and cleared here as well.
 */
#include "player/subscriptions.h"

#include <algorithm>

#include "player/commandTable.h"
#include "player/namespaceWords.h"
#include "player/playerState.h"
#include "player/statusReport.h"
#include "player/transport.h"

namespace {

// At most 30 row pushes a second.
constexpr int64_t kMinMicrosBetweenRowPushes = 1000000 / 30;

void pushToAll(PlayerContext& context, const ofxOscMessage& message) {
    pushToSubscribers(context.replies, context.player.subscribers, message);
}

}  // namespace

Subscribers::AddResult Subscribers::add(const ReplyTarget& target) {
    if (std::find(targets.begin(), targets.end(), target) != targets.end()) return AddResult::alreadyThere;
    if (targets.size() == kMaxSubscribers) return AddResult::full;
    targets.push_back(target);
    return AddResult::added;
}

bool Subscribers::remove(const ReplyTarget& target) {
    const auto found = std::find(targets.begin(), targets.end(), target);
    if (found == targets.end()) return false;
    targets.erase(found);
    return true;
}

void pushToSubscribers(PlayerReplies& replies, const Subscribers& subscribers, const ofxOscMessage& message) {
    for (const ReplyTarget& target : subscribers.all()) replies.send(target, message);
}

void forgetRefusingSubscribers(PlayerContext& context) {
    for (const ReplyTarget& target : context.replies.takeRefusedTargets()) context.player.subscribers.remove(target);
}

void publishPlayerChanges(PlayerContext& context) {
    forgetRefusingSubscribers(context);
    PlayerState& player = context.player;
    PushMemory& memory = player.pushes;
    const int row = rowAsDrawn(context.visualizer);
    if (!memory.rowKnown) {
        // The first look: nothing has changed yet, and the first change may go at once.
        memory.rowKnown = true;
        memory.lastRow = row;
        // Dated back by one whole interval, so the time test below already passes for the next
        // change.
        memory.lastRowPushMicros = context.nowMicros - kMinMicrosBetweenRowPushes;
    } else if (row != memory.lastRow && context.nowMicros - memory.lastRowPushMicros >= kMinMicrosBetweenRowPushes) {
        pushToAll(context, makeReply(kRowPushAddress, {static_cast<int32_t>(row)}));
        // Stored only when sent: a row held back by the interval still differs from lastRow, so a
        // later call sends the row current by then.
        memory.lastRow = row;
        memory.lastRowPushMicros = context.nowMicros;
    }
    const std::string state = playbackStateName(context.visualizer, player);
    if (state != memory.lastState) {
        // lastState is empty only before the first look, so the starting state is stored without a
        // push.
        if (!memory.lastState.empty()) pushToAll(context, makeReply(kStatePushAddress, {state}));
        memory.lastState = state;
    }
    if (player.endedToAnnounce) {
        // Not held to the row interval, so the end row arrives even when its row push was held
        // back.
        pushToAll(context, makeReply(kEndedPushAddress, {static_cast<int32_t>(row)}));
        player.endedToAnnounce = false;
    }
}
