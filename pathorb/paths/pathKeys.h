#pragma once

// Named paths at the window's keys. F sends /pathorb/path/follow with the path after
// the one the follow camera tracks: the main path, then each named one. The player's
// own keys act on every path through their commands (pathTracks.h).

#include <string>

#include "paths/pathSet.h"
#include "player/keyTable.h"

void addPathKeys(KeyTable& table, const PathSet& set);

// The follow camera's next subject: the main path (""), then each named path in turn.
std::string nextFollowed(const PathSet& set);
