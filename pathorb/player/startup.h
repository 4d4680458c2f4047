#pragma once

#include <functional>
#include <string>
#include <vector>

#include "player/commandTable.h"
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

// The command line's start messages (launchSettings.h), after applyLaunchSettings: each
// through the dispatcher as a message from this machine, so that an option does exactly
// what its message does, by the message's own rules. betweenFrames runs (as between the
// program's frames) until each is answered: a named path's load answers once its file is
// read. False, after a line on standard error for each one refused ("pathorb: --rate 0:
// the rate must be greater than 0"), when any was refused.
using BetweenFrames = std::function<void(PlayerContext& context)>;
bool runStartMessages(const std::vector<StartMessage>& messages, PlayerContext& context,
                      const BetweenFrames& betweenFrames);
