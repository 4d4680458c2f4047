#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "player/replies.h"

// Subscribers get pushes: /pathorb/row <row i> while the row changes, at most 30 a
// second with the latest row winning; /pathorb/state <state s> on every change of
// state, however many come in one frame; /pathorb/ended when "once" reaches its end.
// The row is the row drawn (rowAsDrawn). At most 16 subscribers, each an address and
// port; the same one twice is one subscriber. A subscriber that refuses what is sent to
// it (its port is closed) is dropped, so that the gone do not hold slots.

class Subscribers {
public:
    static constexpr std::size_t kMaxSubscribers = 16;
    enum class AddResult { added, alreadyThere, full };

    AddResult add(const ReplyTarget& target);
    bool remove(const ReplyTarget& target);  // false when target was not subscribed
    const std::vector<ReplyTarget>& all() const { return targets; }

private:
    std::vector<ReplyTarget> targets;
};

// What the subscribers were last told, so that only changes go out.
struct PushMemory {
    bool rowKnown = false;
    int lastRow = 0;
    int64_t lastRowPushMicros = 0;
    std::string lastState;
};

struct PlayerContext;

// Sends the pushes that the changes since the last call call for: after every message
// handled, and after each frame's playback step. Drops the refusing subscribers first.
void publishPlayerChanges(PlayerContext& context);

// Drops the subscribers that refused something sent to them.
void forgetRefusingSubscribers(PlayerContext& context);

// Sends message to every subscriber: the pushes of the extensions beside the player (a
// load's progress, a reload) go out the same way as the player's own.
void pushToSubscribers(PlayerReplies& replies, const Subscribers& subscribers, const ofxOscMessage& message);
