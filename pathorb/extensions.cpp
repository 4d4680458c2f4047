// The program's composition: the one place that names the extensions beside the core and
// hands each one's commands, status pairs, options and keys to the player's registry.
#include "extensions.h"

#include "loading/loadingCommands.h"
#include "player/launchSettings.h"
#include "player/playerCommands.h"
#include "player/playerKeys.h"
#include "player/playerOptions.h"
#include "player/transport.h"
#include "recording/offscreenRecording.h"
#include "recording/recordingCommands.h"
#include "view/sceneView.h"
#include "view/viewCommands.h"
#include "view/viewOptions.h"

void registerExtensions(PlayerRegistry& registry) {
    // Each extension adds its entries here, once; their order is the order of --help,
    // /pathorb/namespace and /pathorb/status.
    addPlayerCommands(registry.commands);
    addPlayerStatus(registry.status);
    addPlayerOptions(registry.options, launchSettings);
    addPlayerKeys(registry.keys);
    addViewCommands(registry.commands);
    addViewStatus(registry.status);
    addViewKeys(registry.keys);
    addViewOptions(registry.options, sceneView.settings);
    addLoadingCommands(registry.commands);
    addLoadingStatus(registry.status);
    addLoadingOptions(registry.options);
    addRecordingCommands(registry.commands);
    addRecordingStatus(registry.status);
    addRecordingOptions(registry.options, recordSettings);
    registry.loader = loaderHooks();
}

const PlayerRegistry& playerRegistry() {
    static const PlayerRegistry registry = [] {
        // Set with the registry: the time clock is chosen only through its tables.
        useTimeClock(timeClockHooks());
        PlayerRegistry filled;
        registerExtensions(filled);
        return filled;
    }();
    return registry;
}
