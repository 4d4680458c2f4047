#pragma once

#include "player/keyTable.h"

// The player's keys: Space toggles pause, Left/Right step one row (ten with Shift),
// Home/End go to the first/last row, + and - change the rate by a quarter, L cycles the
// loop mode.
void addPlayerKeys(KeyTable& table);

// Rows a step with Shift held takes.
constexpr int kShiftStep = 10;
