#pragma once

// Rows appended to a named path while it plays (a live stream of one object of many), as
// entries in the player's tables, by the main path's append rules (loading/appendRows.h):
//   commands  /pathorb/path/append id x y z [t]     one row at the end of path id's table
//             /pathorb/path/append/rows id c v...   rows in one message: c = 3 or 4 values
//                                                   a row, as /pathorb/append/rows
//             /pathorb/path/append/blob id c b      the same as a blob of little-endian floats
//             /pathorb/path/max-rows id n           keep path id's last n rows (0: all)
//             /pathorb/path/live id unit [n]        live follow: path id shows the row n
//                                                   "rows" or "seconds" behind its newest;
//                                                   "off": the clock's row again
// An append to an id no path has starts a path of that id (the next colour), as a live
// stream announces its objects by sending them; the done reply carries the path's rows
// after it (before the frame's row cap, which holds once a frame and before any answer
// that counts rows). The other commands fail "no path \"id\"" for an unknown id.

#include "paths/pathSet.h"
#include "player/commandTable.h"

void addPathAppendCommands(CommandTable& table, PathSet& set);

// Once a frame: every path's rows beyond its cap dropped.
void dropRowsBeyondPathCaps(PathSet& set);
