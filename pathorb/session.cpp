// The program's composition: the one place that names the extensions beside the core and
// hands each one's commands, status pairs, options and keys to the player's registry.
#include "session.h"

#include "loading/appendCommands.h"
#include "loading/loadingCommands.h"
#include "oscquery/oscQuery.h"
#include "paths/pathAppendCommands.h"
#include "paths/pathCommands.h"
#include "paths/pathKeys.h"
#include "paths/pathTracks.h"
#include "player/cueCommands.h"
#include "player/playerCommands.h"
#include "player/playerKeys.h"
#include "player/playerOptions.h"
#include "player/rangeCommands.h"
#include "player/receiverStatus.h"
#include "recording/recordingCommands.h"
#include "showOutputs/showOutputCommands.h"
#include "tcp/oscTcp.h"
#include "view/viewCommands.h"
#include "view/viewOptions.h"

namespace {

// The framing cameras and the floor take in the visible named paths.
std::optional<PathBounds> boundsOfPaths(const PathSet& paths, const Placement& placement) {
    // No box means no visible path, and that has to reach the caller as none: a PathBounds that
    // never grew would be a value with no path behind it.
    const auto box = visiblePathsBox(paths, placement);
    if (!box) return std::nullopt;
    PathBounds bounds;
    // Two opposite corners settle a box along the axes, so the other six need not be fed in.
    bounds.grow({box->lowest.x, box->lowest.y, box->lowest.z});
    bounds.grow({box->highest.x, box->highest.y, box->highest.z});
    return bounds;
}

}  // namespace

// In the initialisers and the body the bare names visualizer and replies are the parameters. So
// budget wraps the sink that was passed in, while the member replies is bound to routing, which
// sits on top of that budget. Members are built in the order session.h declares them, so budget
// exists before routing, and routing before oscQuery. The body runs once all of them exist, which
// lets it bind parts declared late, such as showOutputs and registry.
Session::Session(VisualizerState& visualizer, PlayerReplies& replies)
    : visualizer(visualizer), budget(replies), routing(budget), oscQuery(routing), replies(routing) {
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
    addPathCommands(registry.commands, paths);
    addPathAppendCommands(registry.commands, paths);
    addPathStatus(registry.status, paths);
    addPathKeys(registry.keys, paths);
    addPathValues(registry.objectValues, paths);
    addCueCommands(registry.commands, cues);
    addCueStatus(registry.status, cues);
    addOscQueryOptions(registry.options, oscQuery.settings, launch);
    addShowOutputCommands(registry.commands, showOutputs);
    addShowOutputStatus(registry.status, showOutputs);
    addShowOutputOptions(registry.options, showOutputs);
    // Reads commandPort at each call, not now: it is still null during construction, and the count
    // is 0 until the app sets it.
    addReceiverStatus(registry.status, [this] { return commandPort ? commandPort->datagramsDropped() : 0; });
    addTcpOptions(registry.options, tcp.settings);
    addTcpStatus(registry.status, tcp);
    // The tables above gather entries from many extensions, but these hooks are single slots:
    // assigning one again replaces what it held.
    registry.loader = loaderHooks(loading);
    registry.tracks = otherTracksOf(paths);
    player.timeClock = timeClockHooks(loading);
    // The written return type matters: left to deduction, the lambda would return a vector by
    // value and copy the table of times.
    view.tableTimes = [this]() -> const std::vector<double>& { return loading.loads.times(); };
    // Copies the hook set just above, so it has to stay after it.
    paths.mainTimes = view.tableTimes;
    paths.fileRequest = [this](const std::string& file, Confinement confinement) {
        return loading.loads.namedRequest(file, confinement);
    };
    view.otherBounds = [this](const Placement& placement) { return boundsOfPaths(paths, placement); };
    view.followedSphere = [this](const Placement& placement) -> std::optional<SpherePosition> {
        // An empty name means that no path is followed.
        if (paths.followed.empty()) return std::nullopt;
        return visiblePathSphere(paths, paths.followed, placement);
    };
    // The lambda captures only this, so it must name the member; the bare name would be the
    // constructor's parameter, which it has not captured.
    view.sceneMaxima = [this] { return ::sceneMaxima(paths, this->visualizer); };
    view.otherBox = [this] { return boxOfPaths(paths); };
}

// Here replies is the member, so commands and keys answer through routing and not straight into
// the sink the constructor was given.
PlayerContext Session::context(int64_t nowMicros) { return {visualizer, player, replies, registry, launch, nowMicros}; }
