#pragma once

#include "player/launchSettings.h"
#include "player/optionTable.h"

// The player's options: --port N, --reply-port N, --listen ADDR, --play, --rate R, --clock MODE
// and the operands FILE...; each fills its part of settings. --rate, --clock and every FILE after
// the first are messages run at start (startup.h), so that each does what its message does.
void addPlayerOptions(OptionTable& table, LaunchSettings& settings);
