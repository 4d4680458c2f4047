/*
 * Turns player commands, one option and one status source into changes and reports of the shared
 * LoadingState. The three append commands each build an AppendBatch and meet in appendBatch, which
 * checks it, adds rows and then times, and lastly lets live follow move the playhead. The live
 * commands set loading.live, holdLive advances it or ends it, and the status reads it. The
 * functions at the end bind all this to the player's tables by reference.
 */
#include "loading/appendCommands.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <variant>

#include "loading/appendLive.h"
#include "loading/appendRows.h"
#include "loading/rowCap.h"
#include "player/playerState.h"
#include "player/transport.h"

namespace {

constexpr int kPointValues = 3;

int32_t rowsOf(const VisualizerState& visualizer) { return static_cast<int32_t>(visualizer.pointTable.size()); }

// Live follow ends when anything else moved the playhead since it last did.
bool liveLeftByOthers(const LiveFollow& live, const VisualizerState& visualizer, const PlayerState& player) {
    // Before the first hold rowShown is empty and the answer is false, so a new live follow may
    // take the playhead whatever the transport is doing. A changed rowsNamed counts even when
    // currentRow is the same as before.
    return live.rowShown && (visualizer.currentRow != *live.rowShown || player.rowsNamed != live.rowsNamedThen ||
                             !player.paused || player.ended);
}

void holdLive(LoadingState& loading, VisualizerState& visualizer, PlayerState& player) {
    LiveFollow& live = loading.live;
    if (!live.on) return;
    if (liveLeftByOthers(live, visualizer, player)) {
        // The reset also clears the unit and latency, so later appends leave the playhead alone
        // until another live command.
        live = LiveFollow{};
        return;
    }
    const std::optional<int64_t> row = liveRow(visualizer, loading.loads.times(), live.unit, live.latency);
    // An empty table leaves live follow on with no row shown; the first rows appended then place
    // the playhead.
    if (!row) return;
    followLive(visualizer, player, *row);
    // Both values are read back after followLive, so that the next check compares with the state
    // this move left and does not take it for someone else's.
    live.rowShown = visualizer.currentRow;
    live.rowsNamedThen = player.rowsNamed;
}

CommandOutcome appendBatch(LoadingState& loading, PlayerCall& call, const AppendBatch& batch) {
    VisualizerState& visualizer = call.context.visualizer;
    // The whole batch is checked before anything changes, so a refused one leaves the table, times
    // and playhead as they were.
    if (const auto refusal = appendRefusal(visualizer, loading.loads.times(), batch)) {
        return CommandOutcome::fail(*refusal);
    }
    appendToTable(visualizer, batch);
    // The times have to go in before holdLive: with fewer times than rows, liveRow would give the
    // newest row instead of the one the latency in seconds asks for.
    loading.loads.appendTimes(batch.times);
    holdLive(loading, visualizer, call.context.player);
    return CommandOutcome::done({rowsOf(visualizer)});
}

CommandOutcome appendCommand(LoadingState& loading, PlayerCall& call) {
    AppendBatch batch;
    const ofxOscMessage& message = call.message;
    batch.points.push_back({numberArgument(message, 0), numberArgument(message, 1), numberArgument(message, 2)});
    // Without a fourth argument batch.times stays empty, which marks the batch as having no times.
    if (message.getNumArgs() > kPointValues) batch.times.push_back(numberArgument(message, kPointValues));
    return appendBatch(loading, call, batch);
}

CommandOutcome appendRowsCommand(LoadingState& loading, PlayerCall& call) {
    const ofxOscMessage& message = call.message;
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(message.getNumArgs()));
    // Argument 0 is the column count, so the values start at 1: a 3 followed by six values makes
    // two rows.
    for (int index = 1; index < message.getNumArgs(); ++index) values.push_back(numberArgument(message, index));
    const auto batch = batchFromValues(numberArgument(message, 0), values);
    if (const auto* refusal = std::get_if<std::string>(&batch)) return CommandOutcome::fail(*refusal);
    return appendBatch(loading, call, std::get<AppendBatch>(batch));
}

// There are two conversions, and each may give a refusal text in place of its result, so each is
// tested before std::get, which throws on the wrong alternative. With 4 columns, a 32-byte blob
// gives eight floats and so two timed rows.
CommandOutcome appendBlobCommand(LoadingState& loading, PlayerCall& call) {
    const ofxOscMessage& message = call.message;
    const auto values = valuesFromLittleEndianFloats(message.getArgAsBlob(1));
    if (const auto* refusal = std::get_if<std::string>(&values)) return CommandOutcome::fail(*refusal);
    const auto batch = batchFromValues(numberArgument(message, 0), std::get<std::vector<double>>(values));
    if (const auto* refusal = std::get_if<std::string>(&batch)) return CommandOutcome::fail(*refusal);
    return appendBatch(loading, call, std::get<AppendBatch>(batch));
}

CommandOutcome maxRowsCommand(LoadingState& loading, PlayerCall& call) {
    // An empty text means the cap was taken. The rows are then cut at once, before the reply
    // counts them, rather than at the next append.
    const std::string refusal = takeRowCap(loading, numberArgument(call.message, 0));
    if (!refusal.empty()) return CommandOutcome::fail(refusal);
    dropRowsBeyondCap(loading, call.context, loading.maxRows);
    return CommandOutcome::done({static_cast<int32_t>(loading.maxRows), rowsOf(call.context.visualizer)});
}

CommandOutcome startLive(LoadingState& loading, PlayerCall& call, LatencyUnit unit) {
    const double latency = numberArgument(call.message, 0);
    // Written as a negation so that NaN is refused too; latency < 0 would let it through.
    if (!(latency >= 0)) return CommandOutcome::fail("the latency must be 0 or more");
    if (unit == LatencyUnit::rows && latency != std::trunc(latency)) {
        return CommandOutcome::fail("the latency in rows must be a whole number");
    }
    // An empty table may start in seconds, since its first rows can still bring times.
    const bool untimedRows = !call.context.visualizer.pointTable.empty() && loading.loads.times().empty();
    if (unit == LatencyUnit::seconds && untimedRows) return CommandOutcome::fail("the table has no times");
    // The empty rowShown makes holdLive start afresh instead of comparing with an earlier follow,
    // and rowsNamedThen is not read until it is set.
    loading.live = LiveFollow{true, unit, latency, std::nullopt};
    holdLive(loading, call.context.visualizer, call.context.player);
    return CommandOutcome::done({static_cast<float>(latency), std::string(latencyUnitName(unit))});
}

CommandOutcome liveRowsCommand(LoadingState& loading, PlayerCall& call) {
    return startLive(loading, call, LatencyUnit::rows);
}

CommandOutcome liveSecondsCommand(LoadingState& loading, PlayerCall& call) {
    return startLive(loading, call, LatencyUnit::seconds);
}

// Only the follow state is cleared; nothing here moves the playhead or resumes play.
CommandOutcome liveOffCommand(LoadingState& loading, PlayerCall&) {
    loading.live = LiveFollow{};
    return CommandOutcome::done();
}

void appendStatus(const LoadingState& loading, const PlayerContext& context, StatusPairs& pairs) {
    const LiveFollow& live = loading.live;
    // live.on stays set until the next holdLive notices that the playhead was moved, so the check
    // is repeated here to report 0 straight away.
    const bool holding = live.on && !liveLeftByOthers(live, context.visualizer, context.player);
    pairs.emplace_back("live", static_cast<int32_t>(holding ? 1 : 0));
    pairs.emplace_back("latency", static_cast<float>(holding ? live.latency : 0.0));
    pairs.emplace_back("latency-unit", std::string(latencyUnitName(live.unit)));
    pairs.emplace_back("max-rows", static_cast<int32_t>(loading.maxRows));
}

// The handler keeps a reference to loading, which must therefore outlive the command table's use
// of it.
CommandHandler on(LoadingState& loading, CommandOutcome (*handler)(LoadingState&, PlayerCall&)) {
    return [&loading, handler](PlayerCall& call) { return handler(loading, call); };
}

}  // namespace

// The handlers read their arguments by position, so a pattern and its handler have to change
// together: appendCommand reads three numbers and perhaps a fourth.
void addAppendCommands(CommandTable& table, LoadingState& loading) {
    table.add({"/pathorb/append", "nnn[n]", "a row x y z [time] at the end of the table, while it plays",
               on(loading, appendCommand), DuringLoads::wait});
    table.add({"/pathorb/append/rows", "n*",
               "rows at the end of the table: 3 (x y z a row) or 4 (x y z time), then the rows' values",
               on(loading, appendRowsCommand), DuringLoads::wait});
    table.add({"/pathorb/append/blob", "nB",
               "rows at the end of the table: 3 (x y z a row) or 4 (x y z time), then the rows' values as one "
               "blob of little-endian 32-bit floats",
               on(loading, appendBlobCommand), DuringLoads::wait});
    table.add({"/pathorb/live/rows", "n", "live follow: the playhead this many rows behind the newest row",
               on(loading, liveRowsCommand), DuringLoads::wait});
    table.add({"/pathorb/live/seconds", "n", "live follow: the playhead this many seconds behind the newest row",
               on(loading, liveSecondsCommand), DuringLoads::wait});
    table.add({"/pathorb/live/off", "", "no live follow", on(loading, liveOffCommand), DuringLoads::wait});
    table.add({"/pathorb/max-rows", "n", "keep only the table's last N rows, the oldest dropped as rows come (0: all)",
               on(loading, maxRowsCommand), DuringLoads::wait});
}

void addAppendOptions(OptionTable& table, LoadingState& loading) {
    table.add({"--max-rows", "N", "keep only the table's last N rows, the oldest dropped as rows come (0: all)",
               [&loading](const std::string& value) {
                   char* end = nullptr;
                   const double rows = std::strtod(value.c_str(), &end);
                   // The empty text needs its own test, because strtod leaves end at the
                   // terminator for it as for a good number. "12x" stops at the x and is refused
                   // here, while "2.5" parses and is left to takeRowCap.
                   if (value.empty() || *end != '\0') return std::string("the row cap must be a whole number");
                   return takeRowCap(loading, rows);
               }});
}

// The source holds a reference, so each report shows the state at the time it is asked for.
void addAppendStatus(std::vector<StatusSource>& sources, const LoadingState& loading) {
    sources.push_back(
        [&loading](const PlayerContext& context, StatusPairs& pairs) { appendStatus(loading, context, pairs); });
}
