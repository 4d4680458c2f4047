#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "ofxOscMessage.h"
#include "player/commandTable.h"

// Keys of the visualizer's window beyond Escape are one table, extended per extension
// like the commands (addPlayerKeys, ...). Each key is a binding to a command of the
// namespace: a press sends the binding's message through the dispatcher, as a peer
// would send it, so that a key does exactly what its command does, no more and no less.
// The replies go nowhere: a key answers nobody.
//
// Keys arrive as the key-press hook gets them: characters as their code, special keys as
// OF_KEY_MODIFIER | GLUT_KEY_* (OF_KEY_LEFT...); Shift is reported beside the key. A
// binding's shift rule says whether it wants Shift held, not held, or does not care (for
// characters whose Shift is part of typing them).

enum class ShiftRule { any, held, notHeld };

// An argument of a key's message, sent as OSC's i, d or s.
using KeyArgument = std::variant<int32_t, double, std::string>;
// The arguments a press sends, read from the state at the press (the next loop mode, the
// rate times 1.25); for most keys always the same (sending).
using KeyArguments = std::function<std::vector<KeyArgument>(const PlayerContext&)>;
KeyArguments sending(std::vector<KeyArgument> arguments);

struct KeyBinding {
    std::vector<int> keys;  // any of these
    ShiftRule shift = ShiftRule::any;
    std::string name;         // as --help shows it: "Shift+Left"
    std::string description;  // one line
    std::string address;      // the command it sends: "/pathorb/step"
    KeyArguments arguments;   // none when empty
};

class KeyTable {
public:
    void add(KeyBinding binding);
    // Sends the message of the first binding for key and shift; false when no binding
    // has it.
    bool handle(int key, bool shiftHeld, PlayerContext& context) const;
    const std::vector<KeyBinding>& bindings() const { return entries; }

private:
    std::vector<KeyBinding> entries;
};

// The message a binding sends at a press in context.
ofxOscMessage keyMessage(const KeyBinding& binding, const PlayerContext& context);
