#pragma once

#include <functional>
#include <optional>

#include "player/playerState.h"

// Tracks beside the main path (the program's named paths) play on its one clock
// (playClock.h). The transport's commands act on every track, and reach the others
// through these hooks, which the program sets, so that the namespace names none of them.
// Unset, there are no other tracks.

struct PlayerContext;

struct OtherTracks {
    // Whether one is loaded: with no main rows to move, a step or a seek moves the clock.
    std::function<bool()> any;
    // /pathorb/loop gives every track the main path's mode.
    std::function<void(LoopMode)> setLoopMode;
    // The clock time the latest visible one reaches its last row at, or nothing.
    std::function<std::optional<double>(const PlayerContext&)> lastRowSeconds;
};
