#include "player/transport.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "playback.h"
#include "player/pathTiming.h"

namespace {

constexpr double kMicrosPerSecond = 1e6;
// Beyond this many rows since the anchor, exact timing starts counting afresh so that
// the products stay exact in a double.
constexpr int64_t kMostRowsPerAnchor = int64_t{1} << 40;

int64_t foldedRow(int64_t row, int rows) {
    if (rows <= 0) return row;
    int64_t folded = row % rows;
    if (folded < 0) folded += rows;
    return folded;
}

int64_t currentRowInTable(const VisualizerState& visualizer) {
    return foldedRow(visualizer.currentRow, tableRows(visualizer));
}

void leaveWaiting(VisualizerState& visualizer) { visualizer.animationStarted = true; }

// A source that can be driven plays and pauses itself; the player follows its reading.
bool handedToOutsideClock(PlayerState& player, bool rolling) {
    return player.outsideClock.roll && player.outsideClock.roll(rolling);
}

// Sets two flags with different lives: ended holds the playhead until a command clears it, while
// endedToAnnounce lasts until publishPlayerChanges has sent the push.
void markEnded(PlayerState& player) {
    player.ended = true;
    player.endedToAnnounce = true;
}

Direction turned(Direction direction) {
    return direction == Direction::forward ? Direction::backward : Direction::forward;
}

// "pingpong" turning round at an end: the main path goes back, the clock goes on.
void turnRound(PlayerState& player) {
    player.direction = turned(player.direction);
    player.onReturnLeg = !player.onReturnLeg;
}

// The row where play enters the span: going backward that is its last row, not its first.
int64_t spanStart(const RowRange& span, Direction direction) {
    return direction == Direction::forward ? span.first : span.last;
}

void moveByTimes(VisualizerState& visualizer, PlayerState& player, int64_t nowMicros) {
    const std::optional<TimedMove> move =
        player.timeClock.due ? player.timeClock.due(visualizer, player) : std::nullopt;
    if (!move) return;
    visualizer.currentRow = move->row;
    player.achieved.note(nowMicros,
                         static_cast<int>(std::min<int64_t>(move->rowsPassed, std::numeric_limits<int>::max())));
    if (move->ended) markEnded(player);
    if (move->turned) turnRound(player);
}

// A range the table no longer holds (a shorter table was loaded) is dropped.
void dropRangeBeyondTable(const VisualizerState& visualizer, PlayerState& player) {
    // The last row is inclusive: a range ending at row 9 fits a table of 10 rows and is dropped
    // for one of 9.
    if (player.range && player.range->last >= tableRows(visualizer)) player.range.reset();
}

// Where a move of count rows (count >= 0) from row ends, and whether "once" ended there.
struct Move {
    int64_t row;
    Direction direction;
    bool ended;
};

Move moveWithin(int64_t row, int64_t count, int rows, LoopMode loop, Direction direction) {
    const int64_t last = rows - 1;
    const int64_t sign = direction == Direction::forward ? 1 : -1;
    switch (loop) {
        case LoopMode::loop:
            // Whole laps are removed first, which keeps the sum small. In 10 rows, row 8 moved by
            // 25 forward is 8 + 5 = 13, folded to 3; row 2 moved by 25 backward is -3, folded to
            // 7.
            return {foldedRow(row + sign * (count % rows), rows), direction, false};
        case LoopMode::once: {
            const int64_t end = direction == Direction::forward ? last : 0;
            const int64_t toEnd = direction == Direction::forward ? last - row : row;
            // Landing exactly on the end counts as ended: in 10 rows, row 7 moved forward by 2
            // gives row 9 with ended set.
            if (count >= toEnd) return {end, direction, true};
            return {row + sign * count, direction, false};
        }
        case LoopMode::pingpong: {
            // With a single row the cycle below would be 0, and the remainder by it undefined.
            if (last == 0) return {0, direction, false};
            // Unfolded, the path is a cycle of 2 x last positions: out along it, then back.
            const int64_t cycle = 2 * last;
            const int64_t unfolded = direction == Direction::forward ? row : cycle - row;
            const int64_t position = (unfolded + count % cycle) % cycle;
            // With 5 rows the cycle is 8: row 3 going forward by 3 reaches position 6, which is
            // row 2 going backward. Position 4 is still reported as forward, and the next move of
            // one row gives position 5, row 3 going backward.
            if (position <= last) return {position, Direction::forward, false};
            return {cycle - position, Direction::backward, false};
        }
    }
    return {row, direction, false};
}

// The same within span: a row outside it enters it at its start, as one move.
Move moveAlong(int64_t row, int64_t count, const RowRange& span, LoopMode loop, Direction direction) {
    if (row < span.first || row > span.last) return {spanStart(span, direction), direction, false};
    const int rows = static_cast<int>(span.last - span.first + 1);
    // moveWithin counts from 0, so the row is shifted into the span and back. In span 10 to 19
    // with "loop", row 18 moved forward by 3 is 8 + 3 = 11, folded to 1, which is row 11.
    Move move = moveWithin(row - span.first, count, rows, loop, direction);
    move.row += span.first;
    return move;
}

// Computes the total due since the anchor and returns only what earlier calls have not handed out,
// so fractions of a row are not lost between frames. At rate 30, 50000 microseconds give
// floor(1.5) = 1 row, and at 100000 the total is 3, so 2 more are returned.
int64_t exactRowsDue(ExactClockAnchor& anchor, double rate, int64_t nowMicros) {
    // Written as a negation so that a NaN rate is caught too.
    if (!(rate > 0) || !std::isfinite(rate)) {
        anchor.set = false;
        return 1;  // as the frames clock does with such a rate: a row every frame
    }
    // A new rate starts a new anchor and moves nothing in this call; otherwise the time already
    // counted would be reckoned again at the new rate.
    if (!anchor.set || anchor.rate != rate) {
        anchor = {true, nowMicros, rate, 0};
        return 0;
    }
    const double due = std::floor(static_cast<double>(nowMicros - anchor.sinceMicros) * rate / kMicrosPerSecond);
    const int64_t rowsDue = static_cast<int64_t>(std::min(due, static_cast<double>(kMostRowsPerAnchor)));
    const int64_t moves = rowsDue - anchor.rowsDue;
    anchor.rowsDue = rowsDue;
    if (rowsDue >= kMostRowsPerAnchor) anchor = {true, nowMicros, rate, 0};
    return moves;
}

}  // namespace

int tableRows(const VisualizerState& visualizer) { return std::max(visualizer.rowCount - 1, 0); }

const char* playbackStateName(const VisualizerState& visualizer, const PlayerState& player) {
    // The order decides the name: a scene not started is "waiting" whatever the other flags say,
    // and "ended" wins over "paused".
    if (!visualizer.animationStarted) return "waiting";
    if (player.ended) return "ended";
    return player.paused ? "paused" : "playing";
}

void play(VisualizerState& visualizer, PlayerState& player) {
    leaveWaiting(visualizer);
    if (handedToOutsideClock(player, true)) return;
    if (player.ended && tableRows(visualizer) > 0) {
        visualizer.currentRow = static_cast<int>(spanStart(playSpan(visualizer, player), player.direction));
    }
    // Named paths alone start over as the main path does.
    if (player.ended && tableRows(visualizer) == 0) player.playClock.setSeconds(0.0, visualizer.playbackFps);
    player.ended = false;
    player.paused = false;
}

void pause(VisualizerState& visualizer, PlayerState& player) {
    leaveWaiting(visualizer);
    if (handedToOutsideClock(player, false)) return;
    player.paused = true;
}

void togglePause(VisualizerState& visualizer, PlayerState& player) {
    // A waiting or ended scene does not count as running, so a toggle starts it instead of pausing
    // it.
    const bool running = visualizer.animationStarted && !player.paused && !player.ended;
    if (running) {
        pause(visualizer, player);
    } else {
        play(visualizer, player);
    }
}

void stop(VisualizerState& visualizer, PlayerState& player) {
    pause(visualizer, player);
    player.nameRow();
    player.ended = false;
    visualizer.currentRow = tableRows(visualizer) > 0 ? static_cast<int>(playSpan(visualizer, player).first) : 0;
    if (tableRows(visualizer) == 0) player.playClock.setSeconds(0.0, visualizer.playbackFps);
}

void step(VisualizerState& visualizer, PlayerState& player, int64_t rows) {
    pause(visualizer, player);
    player.nameRow();
    player.ended = false;
    const RowRange span = playSpan(visualizer, player);
    const int64_t count = span.last - span.first + 1;
    const int64_t from = currentRowInTable(visualizer) - span.first;
    const int64_t target = from + rows;
    // Only a row inside the range comes round: from outside it, every mode goes to the nearer end.
    const bool wraps = player.loop == LoopMode::loop && from >= 0 && from < count;
    const int64_t inSpan =
        wraps ? foldedRow(target, static_cast<int>(count)) : std::clamp<int64_t>(target, 0, count - 1);
    visualizer.currentRow = static_cast<int>(span.first + inSpan);
}

RowRange playSpan(const VisualizerState& visualizer, const PlayerState& player) {
    const int64_t rows = tableRows(visualizer);
    if (player.range && player.range->last < rows) return *player.range;
    return {0, rows - 1};
}

void setRange(VisualizerState& visualizer, PlayerState& player, std::optional<RowRange> range) {
    player.range = range;
    // Clearing the range leaves the playhead and an ended state as they are.
    if (!range) return;
    const int64_t row = currentRowInTable(visualizer);
    if (row < range->first || row > range->last) visualizer.currentRow = static_cast<int>(range->first);
    // After "once" ended, the player waits in the range, paused, as after a seek.
    leaveEnd(player);
}

void setDirection(PlayerState& player, Direction direction) {
    player.direction = direction;
    player.onReturnLeg = false;
}

void leaveEnd(PlayerState& player) {
    if (!player.ended) return;
    player.ended = false;
    player.paused = true;
}

void setLoopMode(PlayerState& player, LoopMode mode) {
    player.loop = mode;
    player.onReturnLeg = false;
    if (mode != LoopMode::once) leaveEnd(player);
}

void seek(VisualizerState& visualizer, PlayerState& player, int64_t row) {
    leaveEnd(player);
    player.nameRow();
    visualizer.currentRow = static_cast<int>(std::clamp<int64_t>(row, 0, tableRows(visualizer) - 1));
}

int64_t rowAtFraction(const VisualizerState& visualizer, double fraction) {
    // Halves round away from zero: in 10 rows, fraction 0.5 is 4.5 and gives row 5.
    return std::llround(fraction * (tableRows(visualizer) - 1));
}

namespace {

// The clock runs the way play was asked to go, whichever leg of a "pingpong" the main
// path is on.
double directionSign(const PlayerState& player) {
    return (player.direction == Direction::backward) != player.onReturnLeg ? -1.0 : 1.0;
}

// The "time" clock counts the seconds since its last reading, at its speed.
void countClockSeconds(PlayerState& player, int64_t nowMicros) {
    if (player.clockReadMicros) {
        const double seconds = static_cast<double>(nowMicros - *player.clockReadMicros) / kMicrosPerSecond;
        player.playClock.advance(seconds * player.timeSpeed * directionSign(player));
    }
    player.clockReadMicros = nowMicros;
}

}  // namespace

bool playerPlaybackStep(VisualizerState& visualizer, PlayerState& player, int elapsedMillis, int64_t nowMicros) {
    dropRangeBeyondTable(visualizer, player);
    if (player.outsideClock.reading) {
        if (const std::optional<OutsideClockReading> reading = player.outsideClock.reading(nowMicros)) {
            followOutsideClock(visualizer, player, *reading, nowMicros);
            return true;
        }
    }
    if (player.rowNamed) {
        // The row a command named is the row this frame draws; play goes on from it.
        player.rowNamed = false;
        player.exactAnchor = {true, nowMicros, visualizer.playbackFps, 0};
        player.clockReadMicros = nowMicros;
        player.achieved.note(nowMicros, 0);
        return true;
    }
    player.playClock.countInRows(player.clock != ClockMode::time, visualizer.playbackFps);
    if (player.clock != ClockMode::time || player.paused || player.ended) player.clockReadMicros.reset();
    if (player.behavesAsCore()) {
        player.exactAnchor.set = false;
        // Without main rows the row holds, while the clock goes on for the named paths.
        const bool due = rowIsDue(visualizer.playbackFps, elapsedMillis);
        const bool advanced = playbackStep(visualizer, elapsedMillis);
        if (due) player.playClock.advance(1.0);
        player.achieved.note(nowMicros, advanced ? 1 : 0);
        return due;
    }
    if (player.paused || player.ended) {
        // Held: a resume counts a fresh interval from the frame it comes in.
        player.exactAnchor.set = false;
        holdPlayerTimeClock(player);
        player.achieved.note(nowMicros, 0);
        return true;
    }
    if (player.clock == ClockMode::time) {
        player.exactAnchor.set = false;
        countClockSeconds(player, nowMicros);
        moveByTimes(visualizer, player, nowMicros);
        return false;
    }
    const bool framesClock = player.clock == ClockMode::frames;
    if (framesClock) player.exactAnchor.set = false;
    const int64_t count = framesClock ? (rowIsDue(visualizer.playbackFps, elapsedMillis) ? 1 : 0)
                                      : exactRowsDue(player.exactAnchor, visualizer.playbackFps, nowMicros);
    const int rows = tableRows(visualizer);
    if (count > 0) player.playClock.advance(static_cast<double>(count) * directionSign(player));
    if (rows > 0 && count > 0) {
        const Move move = moveAlong(currentRowInTable(visualizer), count, playSpan(visualizer, player), player.loop,
                                    player.direction);
        visualizer.currentRow = static_cast<int>(move.row);
        if (move.direction != player.direction) turnRound(player);
        if (move.ended) markEnded(player);
        // Looping backward past the first row: the clock wraps with the main path, as
        // it has no time before 0 to play.
        if (player.loop == LoopMode::loop && player.playClock.rows(visualizer.playbackFps) < 0) {
            player.playClock.setRows(visualizer.currentRow);
        }
    }
    const int64_t moved = rows > 0 ? std::min<int64_t>(count, std::numeric_limits<int>::max()) : 0;
    player.achieved.note(nowMicros, static_cast<int>(moved));
    return framesClock && count > 0;
}

namespace {

// The main row on the clock under the clocks of rows: the position rule, with the
// player's loop mode and range, as every other track.
std::optional<PathPlace> placeMainOnRows(const VisualizerState& visualizer, const PlayerState& player) {
    const int rows = tableRows(visualizer);
    if (rows == 0) return std::nullopt;
    PathTiming timing;
    timing.loop = player.loop;
    const RowRange span = playSpan(visualizer, player);
    PathPlace place =
        placeOnClock(timing, player.playClock, static_cast<std::size_t>(rows), visualizer.playbackFps, {}, span);
    if (place.phase == PathPhase::waiting) place.row = static_cast<std::size_t>(span.first);
    return place;
}

}  // namespace

void followOutsideClock(VisualizerState& visualizer, PlayerState& player, const OutsideClockReading& reading,
                        int64_t nowMicros) {
    leaveWaiting(visualizer);
    player.paused = !reading.rolling;
    // The source has the playhead: a row a command named gives way to it, and the clocks
    // of elapsed time count afresh once it is let go.
    player.rowNamed = false;
    player.exactAnchor.set = false;
    player.clockReadMicros.reset();
    const double rate = visualizer.playbackFps;
    player.playClock.countInRows(player.clock != ClockMode::time, rate);
    player.playClock.setSeconds(reading.seconds, rate);
    const int before = visualizer.currentRow;
    bool ended = false;
    std::optional<TimedMove> timed;
    if (player.clock == ClockMode::time && player.timeClock.due) timed = player.timeClock.due(visualizer, player);
    if (timed) {
        visualizer.currentRow = timed->row;
        ended = timed->ended;
    } else if (const std::optional<PathPlace> place = placeMainOnRows(visualizer, player)) {
        visualizer.currentRow = static_cast<int>(place->row);
        ended = player.loop == LoopMode::once && place->phase == PathPhase::ended;
    }
    if (ended && !player.ended) markEnded(player);
    player.ended = ended;
    player.achieved.note(nowMicros, before == visualizer.currentRow ? 0 : 1);
}

void keepRowInTable(VisualizerState& visualizer) {
    visualizer.currentRow = static_cast<int>(currentRowInTable(visualizer));
}

// Unlike leaveEnd this does not pause, so a player that was not paused plays on in the new table.
void leaveEndForNewTable(PlayerState& player) { player.ended = false; }

void endWithoutRows(PlayerState& player) {
    if (!player.ended) markEnded(player);
}

void holdPlayerTimeClock(PlayerState& player) { player.clockReadMicros.reset(); }

void dropFirstRows(VisualizerState& visualizer, PlayerState& player, int rows) {
    visualizer.currentRow = std::max(visualizer.currentRow - rows, 0);
    if (!player.range) return;
    // With 5 rows dropped, a range of 0 to 4 is gone, while 3 to 12 becomes 0 to 7.
    if (player.range->last < rows) {
        player.range.reset();
        return;
    }
    player.range = RowRange{std::max<int64_t>(player.range->first - rows, 0), player.range->last - rows};
}

void followLive(VisualizerState& visualizer, PlayerState& player, int64_t row) {
    pause(visualizer, player);
    player.nameRow();
    player.ended = false;
    visualizer.currentRow = static_cast<int>(std::clamp<int64_t>(row, 0, tableRows(visualizer) - 1));
}
