/*
 * Converts rows or a fraction into seconds and writes them to the player's play clock, without
 * setting currentRow here; movesClockAlone tests for an empty main table with other tracks to
 * play.
 */
#include "player/trackClockMoves.h"

#include <optional>

#include "player/playerState.h"
#include "player/registry.h"
#include "player/transport.h"
#include "state.h"

namespace {

// A row's length where there is no rate to give one.
constexpr double kRowSecondsWithoutRate = 0.1;

// A zero, negative or NaN rate fails the test, so nothing divides by it: 5 rows last 0.1 s at rate
// 50, 0.5 s at rate 0.
double secondsOfRows(double rows, double rate) { return rows * (rate > 0 ? 1.0 / rate : kRowSecondsWithoutRate); }

}  // namespace

bool movesClockAlone(const PlayerContext& context) {
    const OtherTracks& tracks = context.registry.tracks;
    return tableRows(context.visualizer) == 0 && tracks.any && tracks.any();
}

void stepClock(PlayerContext& context, int64_t rows) {
    pause(context.visualizer, context.player);
    const double rate = context.visualizer.playbackFps;
    PlayClock& clock = context.player.playClock;
    clock.setSeconds(clock.seconds(rate) + secondsOfRows(static_cast<double>(rows), rate), rate);
}

// Unlike stepClock, does not pause, and counts row from time 0.
void seekClock(PlayerContext& context, int64_t row) {
    const double rate = context.visualizer.playbackFps;
    context.player.playClock.setSeconds(secondsOfRows(static_cast<double>(row), rate), rate);
}

bool seekClockToFraction(PlayerContext& context, double fraction) {
    const OtherTracks& tracks = context.registry.tracks;
    // An unset hook counts as no last time.
    const std::optional<double> last = tracks.lastRowSeconds ? tracks.lastRowSeconds(context) : std::nullopt;
    if (!last) return false;
    context.player.playClock.setSeconds(fraction * *last, context.visualizer.playbackFps);
    return true;
}
