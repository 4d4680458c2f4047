#pragma once

// The row cap: a live stream keeps only the table's last rows, so that memory stays flat
// however long it runs (--max-rows N, /pathorb/max-rows N; 0 keeps every row).
//
// The cap holds when each frame is drawn and whenever anything but an append reads the
// table: the rows beyond it, the oldest, are dropped once a frame after its messages,
// before any other message of the frame (a status, a seek) and at once when the cap is
// set, not with every append, so that a stream of appends costs a move of the kept rows
// a frame, not one a message, while every answer counts the rows kept.
// Rows dropped take their times along; the rows kept are numbered afresh from 0, as row
// numbers are the table's indices everywhere (status, pushes, seeks, ranges), so each row
// kept moves down by the rows dropped (its first column, the file's number, stays); the
// axis maxima become those of the rows kept, by the loader's rule; the playhead and the
// range stay on their rows, renumbered with them (transport.h: dropFirstRows), and the
// view drops what it built for the rows dropped (VisualizerState::rowsDropped).

#include <cstddef>
#include <string>

#include "loading/loadingState.h"
#include "player/commandTable.h"

// The rows beyond maxRows dropped from the table's front (none when maxRows is 0);
// returns how many.
std::size_t dropRowsBeyondCap(LoadingState& loading, PlayerContext& context, std::size_t maxRows);

// The same before a message is handled, unless it only appends rows.
void holdRowCapBefore(const std::string& address, LoadingState& loading, PlayerContext& context);

// The cap from an option's or a command's value, or why it is none: a whole number, 0 or more.
std::string takeRowCap(LoadingState& loading, double value);
