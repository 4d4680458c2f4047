#include "player/keyTable.h"

#include <algorithm>

#include "player/dispatch.h"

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

void addArgument(ofxOscMessage& message, const KeyArgument& argument) {
    if (const int32_t* number = std::get_if<int32_t>(&argument)) {
        message.addIntArg(*number);
    } else if (const double* real = std::get_if<double>(&argument)) {
        message.addDoubleArg(*real);
    } else {
        message.addStringArg(std::get<std::string>(argument));
    }
}

// Where a key's replies go. It outlives the press, as a reply a command defers would.
class NoReplies : public PlayerReplies {
public:
    void send(const ReplyTarget&, const ofxOscMessage&) override {}
};

PlayerReplies& noReplies() {
    static NoReplies sink;
    return sink;
}

}  // namespace

KeyArguments sending(std::vector<KeyArgument> arguments) {
    return [arguments = std::move(arguments)](const PlayerContext&) { return arguments; };
}

void KeyTable::add(KeyBinding binding) { entries.push_back(std::move(binding)); }

bool KeyTable::handle(int key, bool shiftHeld, PlayerContext& context) const {
    const auto binding = std::find_if(entries.begin(), entries.end(), [&](const KeyBinding& entry) {
        return names(entry.keys, key) && shiftFits(entry.shift, shiftHeld);
    });
    if (binding == entries.end()) return false;
    PlayerContext answeringNobody{context.visualizer, context.player,   noReplies(),
                                  context.registry,   context.settings, context.nowMicros};
    dispatchPlayerMessage(keyMessage(*binding, context), answeringNobody);
    return true;
}

ofxOscMessage keyMessage(const KeyBinding& binding, const PlayerContext& context) {
    ofxOscMessage message;
    message.setAddress(binding.address);
    if (binding.arguments) {
        for (const KeyArgument& argument : binding.arguments(context)) addArgument(message, argument);
    }
    return message;
}
