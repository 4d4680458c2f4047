#include "loading/loadingFrame.h"

#include "loading/loadFailure.h"
#include "loading/loadingCommands.h"
#include "loading/loadingState.h"
#include "player/namespaceWords.h"
#include "player/replies.h"
#include "player/subscriptions.h"
#include "player/transport.h"

namespace {

constexpr int64_t kMicrosBetweenProgressPushes = 100000;
constexpr double kMicrosPerSecond = 1e6;

void pushProgress(LoadingState& loading, PlayerContext& context, double fraction) {
    pushToSubscribers(context.replies, context.player.subscribers,
                      makeReply(kProgressPushAddress, {static_cast<float>(fraction)}));
    loading.lastProgressPushMicros = context.nowMicros;
}

// The watch follows the file in place: a load of another file moves it there.
void followLoadedFile(LoadingState& loading) {
    if (!loading.watchWanted) return;
    const std::string& path = loading.loads.loadedPath();
    if (path.empty() || (loading.watch.watching() && loading.watch.path() == path)) return;
    std::string why;
    loading.watch.watch(path, why);
}

// Reads the watched file again as it was read; keeps the row (folded into the new
// length), the play state and the view; a failure keeps the table and says why.
void startReload(LoadingState& loading, PlayerContext& context) {
    loading.reloadWanted = false;
    VisualizerState* const visualizer = &context.visualizer;
    PlayerState* const player = &context.player;
    PlayerReplies* const replies = &context.replies;
    const std::string path = loading.loads.loadedPath();
    loading.loads.reload(acceptForClock(*player), [=](const LoadReport& report) {
        if (!report.loaded) {
            for (const ReplyTarget& target : player->subscribers.all()) {
                replies->send(target,
                              makeReply(kReloadFailedPushAddress, {loadFailureFor(target, path, report.failure)}));
            }
            return;
        }
        keepRowInTable(*visualizer);
        pushToSubscribers(*replies, player->subscribers,
                          makeReply(kReloadedPushAddress, {static_cast<int32_t>(report.rows)}));
    });
}

TimeEnd timeEndOf(LoopMode loop) {
    switch (loop) {
        case LoopMode::once:
            return TimeEnd::hold;
        case LoopMode::pingpong:
            return TimeEnd::turn;
        case LoopMode::loop:
            break;
    }
    return TimeEnd::wrap;
}

}  // namespace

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

std::optional<TimedMove> timeClockDue(LoadingState& loading, const VisualizerState& visualizer,
                                      const PlayerState& player, int64_t nowMicros) {
    const std::vector<double>& times = loading.loads.times();
    const int rows = tableRows(visualizer);
    if (rows == 0 || times.size() != static_cast<std::size_t>(rows)) return std::nullopt;
    if (visualizer.currentRow != loading.timeClockRow) loading.timeClock.seek(times, visualizer.currentRow);
    const double direction = player.direction == Direction::backward ? -1.0 : 1.0;
    const TimeStep step = loading.timeClock.advance(times, static_cast<double>(nowMicros) / kMicrosPerSecond,
                                                    player.timeSpeed * direction, timeEndOf(player.loop));
    loading.timeClockRow = step.row;
    return TimedMove{step.row, step.moved, step.ended, step.turned};
}

void holdTimeClock(LoadingState& loading) { loading.timeClockRow = -1; }
