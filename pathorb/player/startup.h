#pragma once

#include <functional>
#include <string>

#include "player/launchSettings.h"
#include "player/playerState.h"
#include "state.h"

// Loads the file named on the command line at once, as /pathorb/load does; false (with
// the reason on standard error) when it cannot be loaded. The program hands it in.
using LaunchFileLoader =
    std::function<bool(const std::string& path, VisualizerState& visualizer, const PlayerState& player)>;

// What the command line asks of the first frame: FILE loaded by loadFile, and with
// --play the scene started. False, after a line on standard error naming the file and
// the reason, when FILE cannot be loaded.
bool applyLaunchSettings(const LaunchSettings& settings, VisualizerState& visualizer, PlayerState& player,
                         const LaunchFileLoader& loadFile);
