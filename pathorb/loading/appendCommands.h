#pragma once

// Rows appended to the table while it plays (a live stream), as entries in the player's
// tables:
//   commands  /pathorb/append x y z [t]       one row at the end of the table
//             /pathorb/append/rows c v...     rows in one message: c = 3 (x y z a row)
//                                             or 4 (x y z t), the rows' values after it
//             /pathorb/live/rows n            live follow, n rows behind the newest
//             /pathorb/live/seconds s         live follow, s seconds behind the newest
//             /pathorb/append/blob c b        rows in one message: c as above, the
//                                             values as a blob of little-endian floats
//             /pathorb/live/off               no live follow
//             /pathorb/max-rows n             keep the table's last n rows (0: all)
//   options   --max-rows N                    the same from the start
//   status    "live" (1 while live follow holds the
//             playhead), "latency" and "latency-unit" ("rows" or "seconds"), "max-rows".
// Appends and live follow wait for a load in progress, as every command on the table.
// The rules of the rows are appendRows.h's, those of live follow appendLive.h's; the
// done reply of an append carries the table's rows after it (before the frame's row cap,
// rowCap.h).

#include <vector>

#include "loading/loadingState.h"
#include "player/commandTable.h"
#include "player/optionTable.h"
#include "player/statusReport.h"

void addAppendCommands(CommandTable& table, LoadingState& loading);
void addAppendStatus(std::vector<StatusSource>& sources, const LoadingState& loading);
void addAppendOptions(OptionTable& table, LoadingState& loading);
