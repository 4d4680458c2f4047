#pragma once

// What the loading extension does in each frame.
//
// finishLoads, first in the update hook: puts a finished load in place and runs its
// continuation; starts the reload of a watched file that changed (once no load runs);
// pushes the progress of a running load to subscribers.
//
// timeClockDue, the transport's "time" clock: the row due at the rows' times
// (timeClock.h), scaled by the speed, in the player's direction, wrapping, holding
// ("once") or turning ("pingpong") at the ends.

#include <cstdint>
#include <optional>

#include "loading/loadingState.h"
#include "player/commandTable.h"
#include "player/playerState.h"
#include "replySender.h"
#include "state.h"

void finishLoads(LoadingState& loading, PlayerContext& context, ReplySender& replies);
std::optional<TimedMove> timeClockDue(LoadingState& loading, const VisualizerState& visualizer,
                                      const PlayerState& player, int64_t nowMicros);
// The time clock counts from the next frame afresh (after a pause or a change of clock).
void holdTimeClock(LoadingState& loading);
