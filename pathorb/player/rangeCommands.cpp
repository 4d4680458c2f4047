/*
 * Sets, moves and clears the A-B range held in PlayerState, and reports it in replies and status.
 * Each command makes its checks before it calls setRange, which is what leaves the old range alone
 * on a refusal. The keys only send these commands, so they go through the same checks.
 */
#include "player/rangeCommands.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "player/playerState.h"
#include "player/registry.h"
#include "player/transport.h"
#include "state.h"

namespace {

constexpr const char* kNothingLoaded = "no rows loaded";

// Reads the range back from the player instead of echoing the request, so the sender learns the
// rows in force: a request for 2.4 to 3.6 is answered with 2 and 4.
CommandOutcome rangeDone(const PlayerState& player) {
    if (!player.range) return CommandOutcome::done();
    return CommandOutcome::done({static_cast<int32_t>(player.range->first), static_cast<int32_t>(player.range->last)});
}

// The rows a range command names: rows, or under the time clock the rows within times.
std::variant<RowRange, std::string> namedRows(PlayerCall& call, double a, double b) {
    // Tested before rounding: 5.4 to 5.2 is refused although both ends would round to row 5.
    if (a > b) return std::string("the range's start must not lie after its end");
    const PlayerContext& context = call.context;
    // With the hook unset, the two numbers are taken as rows even under the time clock.
    if (context.player.clock == ClockMode::time && context.registry.loader.rowsWithinTimes) {
        const auto rows = context.registry.loader.rowsWithinTimes(a, b);
        if (const std::string* refusal = std::get_if<std::string>(&rows)) return *refusal;
        const auto [first, last] = std::get<std::pair<int, int>>(rows);
        return RowRange{first, last};
    }
    // Halves round away from zero, so 2.5 names row 3, while -0.4 rounds to zero and is accepted
    // as row 0.
    const double first = std::round(a);
    const double last = std::round(b);
    const int rows = tableRows(context.visualizer);
    // Compared while still doubles, so a number too large for int64_t is refused before the casts
    // below. In a table of 100 rows, 99.4 passes as row 99 and 99.5 is refused as row 100.
    if (first < 0 || last > rows - 1) {
        return "the range must lie within rows 0 to " + std::to_string(rows - 1);
    }
    return RowRange{static_cast<int64_t>(first), static_cast<int64_t>(last)};
}

CommandOutcome rangeCommand(PlayerCall& call) {
    PlayerContext& context = call.context;
    const int arguments = call.message.getNumArgs();
    if (arguments == 0) {
        // Clearing comes before the check for rows, so it works with nothing loaded.
        setRange(context.visualizer, context.player, std::nullopt);
        return rangeDone(context.player);
    }
    if (arguments != 2) return CommandOutcome::fail("expects a first and a last row, or nothing to clear the range");
    // Without this, an empty table would be refused with the senseless bounds "rows 0 to -1".
    if (tableRows(context.visualizer) == 0) return CommandOutcome::fail(kNothingLoaded);
    const auto rows = namedRows(call, numberArgument(call.message, 0), numberArgument(call.message, 1));
    if (const std::string* refusal = std::get_if<std::string>(&rows)) return CommandOutcome::fail(*refusal);
    setRange(context.visualizer, context.player, std::get<RowRange>(rows));
    return rangeDone(context.player);
}

void rangeStatus(const PlayerContext& context, StatusPairs& pairs) {
    // A range that reaches past the table counts as none: 10 to 60 in a table of 50 rows is given
    // as -1 and -1, values no row can have.
    const bool held = context.player.range && context.player.range->last < tableRows(context.visualizer);
    pairs.emplace_back("range-first", static_cast<int32_t>(held ? context.player.range->first : -1));
    pairs.emplace_back("range-last", static_cast<int32_t>(held ? context.player.range->last : -1));
}

// One end at the row drawn; the other kept while it still lies on its side, else the
// table's.
CommandOutcome rangeEndAtRowDrawn(PlayerCall& call, bool start) {
    PlayerContext& context = call.context;
    const int64_t rows = tableRows(context.visualizer);
    if (rows == 0) return CommandOutcome::fail(kNothingLoaded);
    const int64_t row = rowAsDrawn(context.visualizer);
    const RowRange span = playSpan(context.visualizer, context.player);
    // With 20 to 40 set in a table of 100 rows, starting at row 30 gives 30 to 40 and starting at
    // row 50 gives 50 to 99; ending at row 10 gives 0 to 10. The comparisons include equality, so
    // both ends on the same row make a range of one row.
    const RowRange range = start ? RowRange{row, span.last >= row ? span.last : rows - 1}
                                 : RowRange{span.first <= row ? span.first : 0, row};
    setRange(context.visualizer, context.player, range);
    return rangeDone(context.player);
}

CommandOutcome rangeStartCommand(PlayerCall& call) { return rangeEndAtRowDrawn(call, true); }
CommandOutcome rangeEndCommand(PlayerCall& call) { return rangeEndAtRowDrawn(call, false); }

}  // namespace

void addRangeCommands(CommandTable& table) {
    table.add({"/pathorb/range", "[nn]",
               "play, loop and pingpong only rows a to b (times under the \"time\" clock); no arguments: every row",
               rangeCommand, DuringLoads::wait});
    table.add({"/pathorb/range/start", "",
               "start the range at the row drawn; its end kept while it lies after it, else the last row",
               rangeStartCommand, DuringLoads::wait});
    table.add({"/pathorb/range/end", "",
               "end the range at the row drawn; its start kept while it lies before it, else the first row",
               rangeEndCommand, DuringLoads::wait});
}

void addRangeStatus(std::vector<StatusSource>& sources) { sources.push_back(rangeStatus); }

void addRangeKeys(KeyTable& table) {
    table.add({{'a', 'A'}, ShiftRule::any, "A", "start the range at the row drawn", "/pathorb/range/start", nullptr});
    table.add({{'b', 'B'}, ShiftRule::any, "B", "end the range at the row drawn", "/pathorb/range/end", nullptr});
    table.add({{'x', 'X'}, ShiftRule::any, "X", "clear the range: play every row", "/pathorb/range", nullptr});
}
