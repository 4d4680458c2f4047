#pragma once

// Named paths as entries in the player's tables:
//   commands  /pathorb/path/load id file      a point file as path id (done: id, rows)
//             /pathorb/path/load-long file    a long-form file, one path an id (done:
//                                             paths, rows)
//             /pathorb/path/remove id, /pathorb/path/list (done: the ids)
//             /pathorb/path/offset id s, /pathorb/path/speed id f,
//             /pathorb/path/loop id mode, /pathorb/path/visible id 0|1,
//             /pathorb/path/colour id r g b, /pathorb/path/trail id n
//             /pathorb/path/colour-by id source [low high]  as /pathorb/view/colour-by,
//                                             for path id (done: id, source, low, high)
//             /pathorb/path/follow id         the follow camera tracks path id ("": the
//                                             main path); key F cycles through them
//             /pathorb/path/status id         done: id, row, rows, state
//             /pathorb/path/clock s           the paths' clock to s seconds
//   status    "paths" (how many), "path-clock" (seconds), "path-follow" (id or "")
//   OSCQuery  /pathorb/path/ID/row, rows and state, read only
//   pushes    /pathorb/path/row id row (while it changes, at most 30 a second a path,
//             the latest), /pathorb/path/state id state (on every change)
// Every command naming an id that no path has fails "no path \"id\"", changing nothing.
// And the frame's steps: loads finished, the clock kept and each path's row found.

#include <vector>

#include "paths/pathSet.h"
#include "player/commandTable.h"
#include "player/statusReport.h"

void addPathCommands(CommandTable& table, PathSet& set);
void addPathStatus(std::vector<StatusSource>& sources, const PathSet& set);
// Each path's row, rows and state as values of its own ("path/ID/row", ...) for OSCQuery;
// ids with characters other than letters, digits, "-", "_" and "." have none.
void addPathValues(std::vector<StatusSource>& sources, const PathSet& set);

// Between frames: loads that have read their files put their paths in place and answer;
// subscribers hear how far the others have come, as often as the main path's loads.
void finishPathLoads(PathSet& set, PlayerContext& context);
// After each message and just before the main path's playback step: a move of the main
// row since the clock last followed it (a seek, a step, a stop, a Goto, a load) sets the
// clock to its time, so that status says at once what the next frame draws.
void followMainRow(PathSet& set, PlayerContext& context);
// Just after it (which moved the clock): each path's row is found on the clock.
// With no main path, every path ended under "once" ends the transport (transport.h).
void advancePaths(PathSet& set, PlayerContext& context);
// With the player's pushes: each path's row and state, as they changed since the last call.
void publishPathChanges(PathSet& set, PlayerContext& context);
