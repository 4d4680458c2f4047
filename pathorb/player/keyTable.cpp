#include "player/keyTable.h"

#include <algorithm>

namespace {

bool shiftFits(ShiftRule rule, bool shiftHeld) {
    switch (rule) {
        case ShiftRule::held:
            return shiftHeld;
        case ShiftRule::notHeld:
            return !shiftHeld;
        case ShiftRule::any:
            break;
    }
    return true;
}

bool names(const std::vector<int>& keys, int key) { return std::find(keys.begin(), keys.end(), key) != keys.end(); }

}  // namespace

void KeyTable::add(KeyBinding binding) { entries.push_back(std::move(binding)); }

void KeyTable::follow(KeyFollower follower) { followers.push_back(std::move(follower)); }

bool KeyTable::handle(int key, bool shiftHeld, PlayerContext& context) const {
    const auto binding = std::find_if(entries.begin(), entries.end(), [&](const KeyBinding& entry) {
        return names(entry.keys, key) && shiftFits(entry.shift, shiftHeld);
    });
    if (binding == entries.end()) return false;
    binding->handler(context);
    for (const KeyFollower& follower : followers) {
        if (names(follower.keys, key) && shiftFits(follower.shift, shiftHeld)) follower.handler(context);
    }
    return true;
}
