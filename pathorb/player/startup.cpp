#include "player/startup.h"

#include <errno.h>

#include <cstdio>

#include "player/namedPointFile.h"
#include "player/transport.h"

bool applyLaunchSettings(const LaunchSettings& settings, VisualizerState& visualizer, PlayerState& player) {
    if (!settings.file.empty()) {
        NamedLoadResult result = readNamedPointFile(settings.file);
        if (!result.loaded) {
            std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, result.failure.c_str());
            return false;
        }
        installPointTable(visualizer, std::move(result.table));
        player.file = settings.file;
    }
    if (settings.play) play(visualizer, player);
    return true;
}
