#pragma once

// What the loading extension does in each frame.
//
// finishLoads, first in the update hook: puts a finished load in place and runs its
// continuation; starts the reload of a watched file that changed (once no load runs);
// pushes the progress of a running load to subscribers.
//
// timePlaybackStep, in place of the player's step when the clock is "time": rows at
// their times (timeClock.h), scaled by the speed, in the player's direction, wrapping,
// holding ("once") or turning ("pingpong") at the ends.

#include <cstdint>

#include "player/commandTable.h"
#include "player/playerState.h"
#include "replySender.h"
#include "state.h"

void finishLoads(PlayerContext& context, ReplySender& replies);
void timePlaybackStep(VisualizerState& visualizer, PlayerState& player, int64_t nowMicros);
// The time clock counts from the next frame afresh (after a pause or a change of clock).
void holdTimeClock();
