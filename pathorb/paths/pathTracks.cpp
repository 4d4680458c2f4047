/*
 * Answers the player's questions about its other tracks from the set of named paths, through
 * callbacks that read the set anew at each call.
 */
#include "paths/pathTracks.h"

#include <vector>

#include "player/commandTable.h"
#include "player/pathTiming.h"
#include "player/playerState.h"
#include "state.h"

std::optional<double> latestLastRowSeconds(const PathSet& set, const PlayerContext& context) {
    static const std::vector<double> none;
    std::optional<double> latest;
    for (const NamedPath& path : set.paths) {
        if (!path.visible) continue;
        // Under any other clock the empty list makes the rows count at the playback rate, even for
        // a path that has times.
        const std::vector<double>& times = context.player.clock == ClockMode::time ? path.table.times : none;
        const auto seconds = lastRowSeconds(path.timing, path.table.rows.size(), context.visualizer.playbackFps, times);
        if (seconds && (!latest || *seconds > *latest)) latest = seconds;
    }
    return latest;
}

OtherTracks otherTracksOf(PathSet& set) {
    OtherTracks tracks;
    // The callbacks hold the set by reference, so it must outlive the tracks returned and stay
    // where it is.
    tracks.any = [&set] { return !set.paths.empty(); };
    tracks.setLoopMode = [&set](LoopMode mode) {
        for (NamedPath& path : set.paths) path.timing.loop = mode;
    };
    tracks.lastRowSeconds = [&set](const PlayerContext& context) { return latestLastRowSeconds(set, context); };
    return tracks;
}
