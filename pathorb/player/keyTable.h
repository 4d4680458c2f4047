#pragma once

#include <functional>
#include <string>
#include <vector>

#include "player/commandTable.h"

// Keys of the visualizer's window beyond Escape are one table, extended per extension
// like the commands (addPlayerKeys, ...). Keys arrive as the key-press hook gets them:
// characters as their code, special keys as OF_KEY_MODIFIER | GLUT_KEY_* (OF_KEY_LEFT...);
// Shift is reported beside the key. A binding's shift rule says whether it wants Shift
// held, not held, or does not care (for characters whose Shift is part of typing them).

enum class ShiftRule { any, held, notHeld };

using KeyHandler = std::function<void(PlayerContext&)>;

struct KeyBinding {
    std::vector<int> keys;  // any of these
    ShiftRule shift = ShiftRule::any;
    std::string name;         // as --help shows it: "Shift+Left"
    std::string description;  // one line
    KeyHandler handler;
};

// An extension's part in a key that another binds: it runs after that binding (the
// binding's name and description stand for both in --help).
struct KeyFollower {
    std::vector<int> keys;
    ShiftRule shift = ShiftRule::any;
    KeyHandler handler;
};

class KeyTable {
public:
    void add(KeyBinding binding);
    void follow(KeyFollower follower);
    // Runs the first binding for key and shift, then every follower of it; false when no
    // binding has it.
    bool handle(int key, bool shiftHeld, PlayerContext& context) const;
    const std::vector<KeyBinding>& bindings() const { return entries; }

private:
    std::vector<KeyBinding> entries;
    std::vector<KeyFollower> followers;
};
