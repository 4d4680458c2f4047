#pragma once

// Named paths as the player's other tracks (player/otherTracks.h): with no main path to
// move, a step or a seek moves the clock they play on; /pathorb/loop sets every path's
// loop mode; a seek to the end goes to the time the latest visible path reaches its last
// row at (hidden paths are left out).

#include <optional>

#include "paths/pathSet.h"
#include "player/otherTracks.h"

OtherTracks otherTracksOf(PathSet& set);

// The clock time the latest visible path reaches its last row at, or nothing.
std::optional<double> latestLastRowSeconds(const PathSet& set, const PlayerContext& context);
