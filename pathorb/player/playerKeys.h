#pragma once

#include "player/keyTable.h"

// The player's keys, each a command of the namespace: Space toggles pause, Left/Right
// step one row (ten with Shift), Home/End seek to the first row and the last, + and -
// set the rate a quarter higher or lower, L sets the next loop mode.
void addPlayerKeys(KeyTable& table);

// Rows a step with Shift held takes.
constexpr int kShiftStep = 10;
