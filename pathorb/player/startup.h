#pragma once

#include "player/launchSettings.h"
#include "player/playerState.h"
#include "state.h"

// What the command line asks of the first frame: FILE loaded as by /pathorb/load, and
// with --play the scene started. False, after a line on standard error naming the file
// and the reason, when FILE cannot be loaded.
bool applyLaunchSettings(const LaunchSettings& settings, VisualizerState& visualizer, PlayerState& player);
