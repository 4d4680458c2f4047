/*
 * Binds keys to the addresses of the command namespace, so a key press asks for what a message
 * could ask for and no transport logic lives here. Most arguments are fixed when the table is
 * filled; the rate and loop keys work theirs out from the PlayerContext handed to them, relative
 * to what is set at that moment.
 */
#include "player/playerKeys.h"

#include "ofConstants.h"
#include "player/playerState.h"
#include "state.h"

namespace {

// + and - change the rate by a quarter of itself.
constexpr double kRateQuarter = 0.25;

// Leaving pingpong by break lets the single return after the switch close the cycle and also cover
// a value outside the enum.
LoopMode nextLoopMode(LoopMode mode) {
    switch (mode) {
        case LoopMode::loop:
            return LoopMode::once;
        case LoopMode::once:
            return LoopMode::pingpong;
        case LoopMode::pingpong:
            break;
    }
    return LoopMode::loop;
}

// A rate the player would refuse (an fps command may set one) stays: /pathorb/rate
// refuses its multiple too.
KeyArguments scaledRate(double factor) {
    // The rate is read at the call, not when the table is built, so presses compound: from 60, +
    // gives 75, and - after it gives 56.25, not 60.
    return [factor](const PlayerContext& c) { return std::vector<KeyArgument>{c.visualizer.playbackFps * factor}; };
}

}  // namespace

void addPlayerKeys(KeyTable& table) {
    table.add({{' '}, ShiftRule::any, "Space", "pause or resume", "/pathorb/toggle", nullptr});
    table.add({{OF_KEY_LEFT}, ShiftRule::notHeld, "Left", "step one row back", "/pathorb/step", sending({-1})});
    table.add({{OF_KEY_RIGHT}, ShiftRule::notHeld, "Right", "step one row forward", "/pathorb/step", sending({1})});
    table.add(
        {{OF_KEY_LEFT}, ShiftRule::held, "Shift+Left", "step ten rows back", "/pathorb/step", sending({-kShiftStep})});
    table.add({{OF_KEY_RIGHT},
               ShiftRule::held,
               "Shift+Right",
               "step ten rows forward",
               "/pathorb/step",
               sending({kShiftStep})});
    table.add({{OF_KEY_HOME}, ShiftRule::any, "Home", "go to the first row", "/pathorb/seek", sending({0})});
    // A fraction names the end without knowing how many rows the table has.
    table.add({{OF_KEY_END}, ShiftRule::any, "End", "go to the last row", "/pathorb/seek/fraction", sending({1.0})});
    table.add(
        {{'+'}, ShiftRule::any, "+", "raise the rate by a quarter", "/pathorb/rate", scaledRate(1 + kRateQuarter)});
    table.add(
        {{'-'}, ShiftRule::any, "-", "lower the rate by a quarter", "/pathorb/rate", scaledRate(1 - kRateQuarter)});
    table.add({{'l', 'L'},
               ShiftRule::any,
               "L",
               "cycle the loop mode: loop, once, pingpong",
               "/pathorb/loop",
               [](const PlayerContext& c) {
                   return std::vector<KeyArgument>{std::string(loopModeName(nextLoopMode(c.player.loop)))};
               }});
}
