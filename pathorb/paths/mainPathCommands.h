#pragma once

// The main path as a track of the per-path commands: every /pathorb/path/ command that
// names a path takes the main path's id, kMainPathId, and then does what the main path's
// own command does (its arguments those after the id), answered as the per-path command:
//   load, append, append/rows, append/blob, max-rows, loop, trail, colour-by
//             as /pathorb/load, /pathorb/append..., /pathorb/max-rows, /pathorb/loop,
//             /pathorb/view/trail, /pathorb/view/colour-by
//   live      rows, seconds or off: as /pathorb/live/rows, /pathorb/live/seconds,
//             /pathorb/live/off
//   status    the main path's row, rows and state (the transport's: waiting, playing,
//             paused or ended); settings: its offset (0 seconds) and speed (1: it is the
//             clock's), loop mode, visibility (1), colour (-1 each: its own cycling
//             colours) and trail
//   follow    the follow camera tracks the main path
// offset, speed, visible, colour and remove fail, saying why; no named path takes the id.

#include <string>

#include "player/commandTable.h"
#include "player/namespaceWords.h"

// Whether the call's first argument names the main path.
bool namesMainPath(const PlayerCall& call);

// The per-path command of call for the main path (see above).
CommandOutcome runOnMainPath(PlayerCall& call);
