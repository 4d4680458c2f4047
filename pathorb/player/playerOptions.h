#pragma once

#include "player/launchSettings.h"
#include "player/optionTable.h"

// The player's options: --port N, --reply-port N, --listen ADDR, --play, and the operand FILE; each
// fills its part of settings.
void addPlayerOptions(OptionTable& table, LaunchSettings& settings);
