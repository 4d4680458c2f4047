#pragma once

// Named paths at the window's keys. F cycles the path the follow camera tracks: the main
// path, then each named one. The player's own keys act on every path: L gives every named
// path the main path's new loop mode; with no main path to move (no rows), Home takes the
// clock to 0, End to the time the latest path reaches its last row, and Left and Right
// (ten times as far with Shift) pause and take it back or on by a row at the rate (a tenth
// of a second without one). With a main path, its row's move sets the clock (pathSet.h).

#include "paths/pathSet.h"
#include "player/keyTable.h"

void addPathKeys(KeyTable& table, PathSet& set);

// The follow camera's next subject: the main path, then each named path in turn.
void followNext(PathSet& set);
