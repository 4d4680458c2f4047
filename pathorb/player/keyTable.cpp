/*
 * Runs the handler of the first binding that lists the pressed key and whose shift rule fits.
 */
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

}  // namespace

void KeyTable::add(KeyBinding binding) { entries.push_back(std::move(binding)); }

// Bindings are tried in the order of adding, so one with ShiftRule::any hides a later one that
// wants Shift held for the same key.
bool KeyTable::handle(int key, bool shiftHeld, PlayerContext& context) const {
    for (const KeyBinding& binding : entries) {
        const bool named = std::find(binding.keys.begin(), binding.keys.end(), key) != binding.keys.end();
        if (!named || !shiftFits(binding.shift, shiftHeld)) continue;
        binding.handler(context);
        return true;
    }
    return false;
}
