#include "loading/loadingFrame.h"

#include <cmath>
#include <vector>

#include "loading/loadFailure.h"
#include "loading/loadingCommands.h"
#include "loading/loadingState.h"
#include "player/namespaceWords.h"
#include "player/pathTiming.h"
#include "player/replies.h"
#include "player/subscriptions.h"
#include "player/transport.h"

namespace {

void pushProgress(LoadingState& loading, PlayerContext& context, double fraction) {
    pushToSubscribers(context.replies, context.player.subscribers,
                      makeReply(kProgressPushAddress, {static_cast<float>(fraction)}));
    // The closing push of 1 is stamped as well, so a reload started in the same frame sends its
    // first fraction 100 ms later at the earliest.
    loading.lastProgressPushMicros = context.nowMicros;
}

// Reads the watched file again as it was read; keeps the row (folded into the new
// length), the play state and the view; a failure keeps the table and says why.
void startReload(LoadingState& loading, PlayerContext& context) {
    loading.reloadWanted = false;
    VisualizerState* const visualizer = &context.visualizer;
    PlayerState* const player = &context.player;
    PlayerReplies* const replies = &context.replies;
    const LaunchSettings* const settings = &context.settings;
    const std::string path = loading.loads.loadedPath();
    loading.loads.reload(acceptForClock(*player), [=](const LoadReport& report) {
        if (!report.loaded) {
            for (const ReplyTarget& target : player->subscribers.all()) {
                replies->send(target, makeReply(kReloadFailedPushAddress,
                                                {loadFailureFor(*settings, target, path, report.failure)}));
            }
            return;
        }
        keepRowInTable(*visualizer);
        pushToSubscribers(*replies, player->subscribers,
                          makeReply(kReloadedPushAddress, {static_cast<int32_t>(report.rows)}));
    });
}

// The rows a move between two places passed, for the achieved rate.
int64_t rowsBetween(std::optional<double> before, const PathPlace& after) {
    if (!before) return 0;
    return std::llround(std::fabs(after.stepsAlong - *before));
}

// "loop" played backward past its span's start comes round to its end, the clock with it
// (it has no time before the span to play). Returns the laps it came round.
double wrapClockBackIntoLoop(PlayClock& clock, const std::vector<double>& times, RowRange span, double rate) {
    const double start = times[static_cast<std::size_t>(span.first)] - times.front();
    const double seconds = clock.seconds(rate);
    const std::optional<double> period = loopSeconds(times.size(), rate, times, span);
    if (seconds >= start || !period) return 0.0;
    const double laps = std::ceil((start - seconds) / *period);
    clock.setSeconds(seconds + laps * *period, rate);
    return laps;
}

}  // namespace

// The watch follows the file in place: a load of another file moves it there.
void followLoadedFile(LoadingState& loading) {
    if (!loading.watchWanted) return;
    const std::string& path = loading.loads.loadedPath();
    // This runs every frame, so a watch already on the right path is left alone instead of being
    // set up anew each time.
    if (path.empty() || (loading.watch.watching() && loading.watch.path() == path)) return;
    std::string why;
    loading.watch.watch(path, why);
}

void finishLoads(LoadingState& loading, PlayerContext& context, ReplySender& replies) {
    BackgroundLoads& loads = loading.loads;
    const bool wasLoading = loads.busy();
    loads.finishLoad(context.visualizer, replies);
    if (wasLoading && !loads.busy()) pushProgress(loading, context, 1.0);
    // A table the time clock cannot play (a point file by the file command) leaves it.
    // (With no rows in place the clock plays the named paths alone.)
    const bool mainRows = tableRows(context.visualizer) > 0;
    if (context.player.clock == ClockMode::time && mainRows && timeClockRefusal(loading)) {
        context.player.clock = ClockMode::frames;
    }
    followLoadedFile(loading);
    if (loading.watch.changed()) loading.reloadWanted = true;
    if (loading.reloadWanted && !loads.busy()) startReload(loading, context);
    if (loads.busy() && context.nowMicros - loading.lastProgressPushMicros >= kMicrosBetweenProgressPushes) {
        pushProgress(loading, context, loads.progress());
    }
}

std::optional<TimedMove> timeClockDue(LoadingState& loading, const VisualizerState& visualizer, PlayerState& player) {
    const std::vector<double>& times = loading.loads.times();
    const int rows = tableRows(visualizer);
    if (rows == 0 || times.size() != static_cast<std::size_t>(rows)) return std::nullopt;
    const RowRange span = playSpan(visualizer, player);
    const double rate = visualizer.playbackFps;
    if (player.loop == LoopMode::loop) {
        const double laps = wrapClockBackIntoLoop(player.playClock, times, span, rate);
        if (loading.timeClockSteps) *loading.timeClockSteps += laps * static_cast<double>(span.last - span.first + 1);
    }
    PathTiming timing;
    timing.loop = player.loop;
    const PathPlace place = placeOnClock(timing, player.playClock, times.size(), rate, times, span);
    // Anything else that moved the row since (a seek, a reload) passed no rows.
    const bool movedByOthers = visualizer.currentRow != loading.timeClockRow;
    TimedMove move;
    move.row = static_cast<int>(place.row);
    move.rowsPassed = movedByOthers ? 0 : rowsBetween(loading.timeClockSteps, place);
    const bool goingBack = player.direction == Direction::backward && !player.onReturnLeg;
    const bool backAtStart = goingBack && player.playClock.seconds(rate) <= times[span.first] - times.front();
    move.ended = player.loop == LoopMode::once && (place.phase == PathPhase::ended || backAtStart);
    move.turned = player.loop == LoopMode::pingpong && place.returning != player.onReturnLeg;
    loading.timeClockRow = move.row;
    loading.timeClockSteps = place.stepsAlong;
    return move;
}
