#pragma once

#include <cstdint>

#include "player/commandTable.h"

// With no main rows to move, the other tracks (otherTracks.h) still play on the one
// clock: a step and a seek then move the clock itself, a row at the rate (a tenth of a
// second a row without one), and a seek to a fraction goes that far towards the time
// the latest visible track reaches its last row at.

// Whether step and seek move the clock in place of the main row.
bool movesClockAlone(const PlayerContext& context);
// Pauses, and moves the clock rows on (negative: back).
void stepClock(PlayerContext& context, int64_t rows);
void seekClock(PlayerContext& context, int64_t row);
// False, with the clock kept, when no visible track moves from its first row.
bool seekClockToFraction(PlayerContext& context, double fraction);
