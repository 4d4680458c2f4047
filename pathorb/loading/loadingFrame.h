#pragma once

// What the loading extension does in each frame.
//
// finishLoads, first in the update hook: puts a finished load in place and runs its
// continuation; starts the reload of a watched file that changed (once no load runs);
// pushes the progress of a running load to subscribers.
//
// timeClockDue, the transport's "time" clock: the main path's row on the one clock by
// the one position rule (player/pathTiming.h), within the A-B range, at the rows' times;
// "once" ending at either end, "pingpong" turning, "loop" played backward coming round.

#include <cstdint>
#include <optional>

#include "loading/loadingState.h"
#include "player/commandTable.h"
#include "player/playerState.h"
#include "replySender.h"
#include "state.h"

void finishLoads(LoadingState& loading, PlayerContext& context, ReplySender& replies);
// The watch follows the file in place: after a load of another file it watches that one,
// before the load's done is read (so that a write right after it is seen).
void followLoadedFile(LoadingState& loading);
std::optional<TimedMove> timeClockDue(LoadingState& loading, const VisualizerState& visualizer, PlayerState& player);
