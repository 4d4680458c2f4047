#include "player/startup.h"

#include <errno.h>

#include <cstdio>

#include "player/transport.h"

bool applyLaunchSettings(const LaunchSettings& settings, VisualizerState& visualizer, PlayerState& player,
                         const LaunchFileLoader& loadFile) {
    if (!settings.file.empty()) {
        // With its times, so that the time clock can play it.
        if (!loadFile(settings.file, visualizer, player)) return false;
        player.file = settings.file;
    }
    if (settings.play) play(visualizer, player);
    return true;
}
