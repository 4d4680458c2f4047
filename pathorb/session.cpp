// The program's composition: the one place that names the extensions beside the core and
// hands each one's commands, status pairs, options and keys to the player's registry.
#include "session.h"

#include "loading/appendCommands.h"
#include "loading/loadingCommands.h"
#include "oscquery/oscQuery.h"
#include "player/cueCommands.h"
#include "player/playerCommands.h"
#include "player/playerKeys.h"
#include "player/playerOptions.h"
#include "player/rangeCommands.h"
#include "recording/recordingCommands.h"
#include "view/viewCommands.h"
#include "view/viewOptions.h"

Session::Session(VisualizerState& visualizer, PlayerReplies& replies)
    : visualizer(visualizer), oscQuery(replies), replies(oscQuery.replies) {
    // Each extension adds its entries here, once; their order is the order of --help,
    // /pathorb/namespace and /pathorb/status.
    addPlayerCommands(registry.commands);
    addPlayerStatus(registry.status);
    addPlayerOptions(registry.options, launch);
    addPlayerKeys(registry.keys);
    addRangeCommands(registry.commands);
    addRangeStatus(registry.status);
    addRangeKeys(registry.keys);
    addViewCommands(registry.commands, view);
    addViewStatus(registry.status, view);
    addViewKeys(registry.keys, view);
    addViewOptions(registry.options, view.settings);
    addLoadingCommands(registry.commands, loading);
    addLoadingStatus(registry.status, loading);
    addLoadingOptions(registry.options, loading);
    addAppendCommands(registry.commands, loading);
    addAppendStatus(registry.status, loading);
    addAppendOptions(registry.options, loading);
    addRecordingCommands(registry.commands, capture);
    addRecordingStatus(registry.status, capture);
    addRecordingOptions(registry.options, record);
    addCueCommands(registry.commands, cues);
    addCueStatus(registry.status, cues);
    addOscQueryOptions(registry.options, oscQuery.settings);
    registry.loader = loaderHooks(loading);
    player.timeClock = timeClockHooks(loading);
    view.tableTimes = [this]() -> const std::vector<double>& { return loading.loads.times(); };
}

PlayerContext Session::context(int64_t nowMicros) { return {visualizer, player, replies, registry, launch, nowMicros}; }
