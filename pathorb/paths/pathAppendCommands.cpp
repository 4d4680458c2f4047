/*
 * Adds rows to named paths and sets how many rows a path keeps and whether it follows its newest
 * row. The three append commands differ only in how they read the message: each builds an
 * AppendBatch, and appendBatch checks it, starts the path if the id is new, and appends. A row cap
 * is stored on the path and applied at once by its command, then again for every path by
 * dropRowsBeyondPathCaps, so an append itself may leave a path over its cap for a while.
 */
#include "paths/pathAppendCommands.h"

#include <cmath>
#include <string>
#include <variant>
#include <vector>

#include "loading/appendRows.h"
#include "paths/longFormFile.h"
#include "paths/mainPathCommands.h"
#include "paths/pathCommandBinding.h"
#include "player/replies.h"

namespace {

// The x, y and z of a row; with the id they make four arguments, so a fifth is the row's time.
constexpr int kPointValues = 3;

int32_t rowsOf(const NamedPath& path) { return static_cast<int32_t>(path.table.rows.size()); }

// Every check comes before the first change, so a refused batch neither alters a path nor leaves
// an empty one behind. The id's form is checked only when no path has it, since that is when a
// path would be started.
CommandOutcome appendBatch(PathSet& set, PlayerCall& call, const AppendBatch& batch) {
    const std::string id = stringArgument(call.message, 0);
    NamedPath* path = set.find(id);
    if (!path && !isPathId(id)) return CommandOutcome::fail(kBadPathId);
    static const std::vector<PointRow> none;
    static const std::vector<double> noTimes;
    // A new id is judged against an empty table, by the same rules as a path that has no rows yet.
    if (const auto refusal = appendRefusal(path ? path->table.rows : none, path ? path->table.times : noTimes, batch)) {
        return CommandOutcome::fail(*refusal);
    }
    if (!path) path = &set.install(id, PathTable{});
    appendToPath(*path, batch);
    return CommandOutcome::done({path->id, rowsOf(*path)});
}

// Id, 1, 2, 3 gives one point and no time; id, 1, 2, 3, 0.5 gives the same point at time 0.5.
CommandOutcome appendCommand(PathSet& set, PlayerCall& call) {
    const ofxOscMessage& message = call.message;
    AppendBatch batch;
    batch.points.push_back({numberArgument(message, 1), numberArgument(message, 2), numberArgument(message, 3)});
    if (message.getNumArgs() > 1 + kPointValues) batch.times.push_back(numberArgument(message, 1 + kPointValues));
    return appendBatch(set, call, batch);
}

// Argument 1 is the number of values a row; batchFromValues gives either the batch or the text of
// a refusal, which is passed on as it is.
CommandOutcome appendValues(PathSet& set, PlayerCall& call, const std::vector<double>& values) {
    const auto batch = batchFromValues(numberArgument(call.message, 1), values);
    if (const auto* refusal = std::get_if<std::string>(&batch)) return CommandOutcome::fail(*refusal);
    return appendBatch(set, call, std::get<AppendBatch>(batch));
}

// The values start at argument 2, after the id and the count: id, 3 and then six values are two
// rows of x, y, z.
CommandOutcome appendRowsCommand(PathSet& set, PlayerCall& call) {
    const ofxOscMessage& message = call.message;
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(message.getNumArgs()));
    for (int index = 2; index < message.getNumArgs(); ++index) values.push_back(numberArgument(message, index));
    return appendValues(set, call, values);
}

// Once decoded, the blob's values take the same way as those of append/rows, so both obey the same
// rules.
CommandOutcome appendBlobCommand(PathSet& set, PlayerCall& call) {
    const auto values = valuesFromLittleEndianFloats(call.message.getArgAsBlob(2));
    if (const auto* refusal = std::get_if<std::string>(&values)) return CommandOutcome::fail(*refusal);
    return appendValues(set, call, std::get<std::vector<double>>(values));
}

CommandOutcome maxRowsCommand(NamedPath& path, PlayerCall& call) {
    const double rows = numberArgument(call.message, 1);
    // Written as a negated comparison so that NaN, for which every ordering is false, is refused
    // too; the upper bound keeps the cap within the int32 of the reply.
    if (!(rows >= 0) || rows != std::trunc(rows) || rows > INT32_MAX) {
        return CommandOutcome::fail("the most rows must be a whole number, 0 (every row) or more");
    }
    path.maxRows = static_cast<std::size_t>(rows);
    // Applied before answering, so the reply counts the rows that are left: a path of 10 rows
    // given a cap of 4 answers 4 and 4.
    dropRowsBeyondPathCap(path);
    return CommandOutcome::done({path.id, static_cast<int32_t>(path.maxRows), rowsOf(path)});
}

CommandOutcome liveCommand(NamedPath& path, PlayerCall& call) {
    const std::string unit = stringArgument(call.message, 1);
    if (unit == "off") {
        // Replaces the whole setting, so no unit or latency of the earlier follow is left.
        path.live = LiveFollow{};
        return CommandOutcome::done({path.id, unit});
    }
    if (unit != "rows" && unit != "seconds") return CommandOutcome::fail("expects \"rows\", \"seconds\" or \"off\"");
    // Without a number the latency is 0, which follows the newest row itself.
    const double latency = call.message.getNumArgs() > 2 ? numberArgument(call.message, 2) : 0.0;
    if (!(latency >= 0)) return CommandOutcome::fail("the latency must be 0 or more");
    if (unit == "rows" && latency != std::trunc(latency)) {
        return CommandOutcome::fail("the latency in rows must be a whole number");
    }
    // Only a path that already has rows is refused for lacking times; an empty one may still get
    // them with its first rows.
    if (unit == "seconds" && !path.table.rows.empty() && path.table.times.empty()) {
        return CommandOutcome::fail("the path has no times");
    }
    path.live = LiveFollow{true, unit == "rows" ? LatencyUnit::rows : LatencyUnit::seconds, latency, std::nullopt};
    return CommandOutcome::done({path.id, unit, static_cast<float>(latency)});
}

}  // namespace

// The appends are bound by onId, since their path may not exist yet; max-rows and live are bound
// by onPath, which fails for an unknown id. The handlers hold set by reference, so it must outlive
// the table.
void addPathAppendCommands(CommandTable& table, PathSet& set) {
    table.add({"/pathorb/path/append", "snnn[n]",
               "a row x y z [time] at the end of path id's table (a path of a new id starts with it)",
               onId(set, appendCommand), DuringLoads::waitWhenNamingMainPath});
    table.add({"/pathorb/path/append/rows", "sn*",
               "rows at the end of path id's table: 3 (x y z) or 4 (x y z time) values a row, then the values",
               onId(set, appendRowsCommand), DuringLoads::waitWhenNamingMainPath});
    table.add({"/pathorb/path/append/blob", "snB",
               "rows at the end of path id's table: 3 or 4 values a row, as a blob of little-endian floats",
               onId(set, appendBlobCommand), DuringLoads::waitWhenNamingMainPath});
    table.add({"/pathorb/path/max-rows", "sn", "keep only path id's last N rows, the oldest dropped (0: all)",
               onPath(set, maxRowsCommand), DuringLoads::waitWhenNamingMainPath});
    table.add({"/pathorb/path/live", "ss[n]",
               "live follow: path id shows the row this many \"rows\" or \"seconds\" behind its newest (\"off\": "
               "the clock's row again)",
               onPath(set, liveCommand), DuringLoads::waitWhenNamingMainPath});
}

void dropRowsBeyondPathCaps(PathSet& set) {
    for (NamedPath& path : set.paths) dropRowsBeyondPathCap(path);
}
