#include "player/playerKeys.h"

#include <cmath>

#include "ofConstants.h"
#include "player/playerState.h"
#include "player/transport.h"
#include "state.h"

namespace {

// + and - change the rate by a quarter of itself.
constexpr double kRateQuarter = 0.25;

void stepBy(PlayerContext& context, int64_t rows) {
    if (tableRows(context.visualizer) > 0) step(context.visualizer, context.player, rows);
}

void goToRow(PlayerContext& context, int64_t row) {
    if (tableRows(context.visualizer) > 0) seek(context.visualizer, context.player, row);
}

// The rate changes only when it is one the player would take (> 0).
void scaleRate(PlayerContext& context, double factor) {
    double& rate = context.visualizer.playbackFps;
    if (rate > 0 && std::isfinite(rate * factor) && rate * factor > 0) rate *= factor;
}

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

// As /pathorb/loop does: leaving "once" after its end holds there, paused.
void cycleLoopMode(PlayerContext& context) { setLoopMode(context.player, nextLoopMode(context.player.loop)); }

}  // namespace

void addPlayerKeys(KeyTable& table) {
    table.add({{' '}, ShiftRule::any, "Space", "pause or resume", [](PlayerContext& c) {
                   togglePause(c.visualizer, c.player);
               }});
    table.add(
        {{OF_KEY_LEFT}, ShiftRule::notHeld, "Left", "step one row back", [](PlayerContext& c) { stepBy(c, -1); }});
    table.add(
        {{OF_KEY_RIGHT}, ShiftRule::notHeld, "Right", "step one row forward", [](PlayerContext& c) { stepBy(c, 1); }});
    table.add({{OF_KEY_LEFT}, ShiftRule::held, "Shift+Left", "step ten rows back", [](PlayerContext& c) {
                   stepBy(c, -kShiftStep);
               }});
    table.add({{OF_KEY_RIGHT}, ShiftRule::held, "Shift+Right", "step ten rows forward", [](PlayerContext& c) {
                   stepBy(c, kShiftStep);
               }});
    table.add({{OF_KEY_HOME}, ShiftRule::any, "Home", "go to the first row", [](PlayerContext& c) { goToRow(c, 0); }});
    table.add({{OF_KEY_END}, ShiftRule::any, "End", "go to the last row", [](PlayerContext& c) {
                   goToRow(c, tableRows(c.visualizer) - 1);
               }});
    table.add({{'+'}, ShiftRule::any, "+", "raise the rate by a quarter", [](PlayerContext& c) {
                   scaleRate(c, 1 + kRateQuarter);
               }});
    table.add({{'-'}, ShiftRule::any, "-", "lower the rate by a quarter", [](PlayerContext& c) {
                   scaleRate(c, 1 - kRateQuarter);
               }});
    table.add({{'l', 'L'}, ShiftRule::any, "L", "cycle the loop mode: loop, once, pingpong", cycleLoopMode});
}
