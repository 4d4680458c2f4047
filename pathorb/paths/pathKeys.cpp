#include "paths/pathKeys.h"

#include <algorithm>

#include "ofConstants.h"
#include "paths/pathTracks.h"
#include "player/playerKeys.h"
#include "player/playerState.h"
#include "player/transport.h"
#include "state.h"

namespace {

// A step's length where there is no rate to give a row's.
constexpr double kStepSecondsWithoutRate = 0.1;

bool noMainRows(const PlayerContext& context) { return tableRows(context.visualizer) == 0; }

void stepClock(PathSet& set, PlayerContext& context, int rows) {
    if (!noMainRows(context) || set.paths.empty()) return;
    pause(context.visualizer, context.player);
    const double rate = context.visualizer.playbackFps;
    PlayClock& clock = context.player.playClock;
    clock.setSeconds(clock.seconds(rate) + rows * (rate > 0 ? 1.0 / rate : kStepSecondsWithoutRate), rate);
}

void followLoopMode(PathSet& set, const PlayerContext& context) {
    for (NamedPath& path : set.paths) path.timing.loop = context.player.loop;
}

}  // namespace

void followNext(PathSet& set) {
    const auto at = std::find_if(set.paths.begin(), set.paths.end(),
                                 [&](const NamedPath& path) { return path.id == set.followed; });
    const auto next = set.followed.empty() ? set.paths.begin() : at == set.paths.end() ? at : at + 1;
    set.followed = next == set.paths.end() ? std::string() : next->id;
}

void addPathKeys(KeyTable& table, PathSet& set) {
    table.add({{'f', 'F'},
               ShiftRule::any,
               "F",
               "cycle the path the follow camera tracks: the main path, then each named one",
               [&set](PlayerContext&) { followNext(set); }});
    table.follow({{'l', 'L'}, ShiftRule::any, [&set](PlayerContext& c) { followLoopMode(set, c); }});
    table.follow({{OF_KEY_HOME}, ShiftRule::any, [&set](PlayerContext& c) {
                      if (noMainRows(c)) c.player.playClock.setSeconds(0.0, c.visualizer.playbackFps);
                  }});
    table.follow({{OF_KEY_END}, ShiftRule::any, [&set](PlayerContext& c) {
                      if (!noMainRows(c)) return;
                      const auto seconds = latestLastRowSeconds(set, c);
                      if (seconds) c.player.playClock.setSeconds(*seconds, c.visualizer.playbackFps);
                  }});
    table.follow({{OF_KEY_LEFT}, ShiftRule::notHeld, [&set](PlayerContext& c) { stepClock(set, c, -1); }});
    table.follow({{OF_KEY_RIGHT}, ShiftRule::notHeld, [&set](PlayerContext& c) { stepClock(set, c, 1); }});
    table.follow({{OF_KEY_LEFT}, ShiftRule::held, [&set](PlayerContext& c) { stepClock(set, c, -kShiftStep); }});
    table.follow({{OF_KEY_RIGHT}, ShiftRule::held, [&set](PlayerContext& c) { stepClock(set, c, kShiftStep); }});
}
