#pragma once

// The row cap: a live stream keeps only the table's last rows, so that memory stays flat
// however long it runs (--max-rows N, /pathorb/max-rows N; 0 keeps every row).
//
// The cap holds when each frame is drawn: the rows beyond it, the oldest, are dropped
// once a frame after its messages (and at once when the cap is set), not with every
// append, so that dropping costs a move of the kept rows a frame, not one a message.
// Rows dropped take their times along; the rows kept keep their row numbers; the axis
// maxima become those of the rows kept, by the loader's rule; the playhead and the range
// stay on their rows (transport.h: dropFirstRows), and the view drops what it built for
// the rows dropped (VisualizerState::rowsDropped).

#include <cstddef>
#include <string>

#include "loading/loadingState.h"
#include "player/commandTable.h"

// The rows beyond maxRows dropped from the table's front (none when maxRows is 0);
// returns how many.
std::size_t dropRowsBeyondCap(LoadingState& loading, PlayerContext& context, std::size_t maxRows);

// The cap from an option's or a command's value, or why it is none: a whole number, 0 or more.
std::string takeRowCap(LoadingState& loading, double value);
