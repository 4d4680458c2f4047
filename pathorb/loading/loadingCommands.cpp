/*
 * Gives the player its commands, launch options, status pairs and hooks for loading point files,
 * all acting on one LoadingState. The column and unit settings go into BackgroundLoads, whose
 * later named loads read by them. startNamedLoad() returns at once and replies from the load's
 * continuation, while loadLaunchFile() waits for its file. timesRefusal() judges for the time
 * clock both a parsed table not yet in place and the one in place. The handlers and hooks keep
 * references to the LoadingState, which must outlive them.
 */
#include "loading/loadingCommands.h"

#include <errno.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "loading/loadFailure.h"
#include "loading/loadingFrame.h"
#include "loading/loadingState.h"
#include "player/playerState.h"
#include "player/replies.h"
#include "player/transport.h"
#include "timeColumn.h"

namespace {

// Time columns beyond this are surely a mistake.
constexpr int kLastTimeColumn = 1000;
// Spells out the bounds, so it has to change together with kLastTimeColumn.
constexpr const char* kBadTimeColumn = "the time column must be a whole number from 1 to 1000";

std::optional<std::string> timesRefusal(const std::vector<double>& times, const std::optional<TimeFault>& fault) {
    if (times.empty()) return std::string("the table has no time column");
    if (fault) return "line " + std::to_string(fault->line) + ": " + fault->reason;
    return std::nullopt;
}

// Returns the reason for a refusal, or an empty string once the value is set, as takeColumnNames()
// and takeTimeUnit() do.
std::string takeTimeColumn(LoadingState& loading, const std::string& value) {
    char* end = nullptr;
    const long column = std::strtol(value.c_str(), &end, 10);
    // strtol stops at the first character it cannot use, so *end is the terminator only when the
    // whole value was a number: "4" gives 4, while "4a" and "4.5" are refused. A number too large
    // for a long comes back as the largest one and fails the upper bound.
    if (value.empty() || *end != '\0' || column < 1 || column > kLastTimeColumn) return kBadTimeColumn;
    loading.loads.setTimeColumn(static_cast<int>(column));
    return {};
}

CommandOutcome timeColumnCommand(LoadingState& loading, PlayerCall& call) {
    const double column = numberArgument(call.message, 0);
    // NaN is unequal to itself and fails the first test, infinity fails the last, and 2.5 differs
    // from its truncation 2. What passes is a whole number that the casts below keep exactly.
    if (column != std::trunc(column) || column < 1 || column > kLastTimeColumn)
        return CommandOutcome::fail(kBadTimeColumn);
    loading.loads.setTimeColumn(static_cast<int>(column));
    return CommandOutcome::done({static_cast<int32_t>(column)});
}

std::string takeColumnNames(LoadingState& loading, const std::string& value) {
    const auto names = parseColumnNames(value);
    // A refused text leaves the names chosen before as they were.
    if (const auto* why = std::get_if<std::string>(&names)) return *why;
    loading.loads.setColumnNames(std::get<ColumnNames>(names));
    return {};
}

CommandOutcome columnsCommand(LoadingState& loading, PlayerCall& call) {
    const std::string why = takeColumnNames(loading, stringArgument(call.message, 0));
    if (!why.empty()) return CommandOutcome::fail(why);
    // Answers with the names now kept, as text() writes them, rather than with the text received.
    return CommandOutcome::done({loading.loads.columnNames().text()});
}

std::string takeTimeUnit(LoadingState& loading, const std::string& value) {
    // The comparison is exact, so "MS" is refused. An empty value is taken: it leaves the unit to
    // the column's name.
    if (!value.empty() && value != "s" && value != "ms" && value != "us" && value != "ns") return kTimeUnitChoices;
    loading.loads.setTimeUnit(value);
    return {};
}

CommandOutcome timeUnitCommand(LoadingState& loading, PlayerCall& call) {
    const std::string why = takeTimeUnit(loading, stringArgument(call.message, 0));
    if (!why.empty()) return CommandOutcome::fail(why);
    return CommandOutcome::done({loading.loads.timeUnit()});
}

CommandOutcome speedCommand(LoadingState&, PlayerCall& call) {
    const double speed = numberArgument(call.message, 0);
    // Negated so that NaN, for which the comparison is false, is refused along with 0 and negative
    // speeds.
    if (!(speed > 0)) return CommandOutcome::fail("the speed must be greater than 0");
    call.context.player.timeSpeed = speed;
    return CommandOutcome::done({static_cast<float>(speed)});
}

CommandOutcome watchCommand(LoadingState& loading, PlayerCall& call) {
    const double wanted = numberArgument(call.message, 0);
    if (wanted != 0 && wanted != 1) return CommandOutcome::fail("expects 1 (watch) or 0 (stop)");
    if (wanted == 0) {
        loading.watchWanted = false;
        // Cleared with the watch, so that a reload already wanted does not outlast the stop.
        loading.reloadWanted = false;
        loading.watch.stop();
        return CommandOutcome::done({int32_t{0}});
    }
    // The file watched is the one the table in place came from; its path is empty until a load has
    // succeeded.
    const std::string& path = loading.loads.loadedPath();
    if (path.empty()) return CommandOutcome::fail("no file loaded");
    std::string why;
    if (!loading.watch.watch(path, why)) return CommandOutcome::fail("cannot watch " + why);
    loading.watchWanted = true;
    return CommandOutcome::done({int32_t{1}});
}

void loadingStatus(const LoadingState& loading, const PlayerState& player, StatusPairs& pairs) {
    const BackgroundLoads& loads = loading.loads;
    pairs.emplace_back("loading", static_cast<int32_t>(loads.busy() ? 1 : 0));
    pairs.emplace_back("progress", static_cast<float>(loads.progress()));
    pairs.emplace_back("time-column", static_cast<int32_t>(loads.timeColumnSetting()));
    pairs.emplace_back("columns", loads.columnNames().text());
    pairs.emplace_back("time-unit", loads.timeUnit());
    pairs.emplace_back("speed", static_cast<float>(player.timeSpeed));
    pairs.emplace_back("times", static_cast<int32_t>(loads.times().empty() ? 0 : 1));
    // Shows the wish, not watch.watching(): after --watch it is 1 even before a file has been
    // loaded.
    pairs.emplace_back("watch", static_cast<int32_t>(loading.watchWanted ? 1 : 0));
}

// Binds a command that acts on the loading state into the table's form.
CommandHandler on(LoadingState& loading, CommandOutcome (*handler)(LoadingState&, PlayerCall&)) {
    // The handler is captured by value, since the parameter ends with this call; loading is
    // captured by reference.
    return [&loading, handler](PlayerCall& call) { return handler(loading, call); };
}

}  // namespace

// Makes the check that conclude() runs on a parsed table before it replaces the old one. It holds
// player by reference and so goes by the clock in use when the load ends, not when it was asked
// for; player must live until then.
BackgroundLoads::Acceptance acceptForClock(const PlayerState& player) {
    return [&player](const FinishedLoad& finished) -> std::optional<std::string> {
        if (player.clock != ClockMode::time) return std::nullopt;
        const std::optional<std::string> refusal = timesRefusal(finished.table.times, finished.timeFault);
        if (!refusal) return std::nullopt;
        return finished.request.path + ": the time clock cannot play it: " + *refusal;
    };
}

// Gives the first and last row, counted from 0, whose times lie from from to to, both ends
// included. With times 0, 1, 1, 2.5 the range 1 to 2 finds first at 1 and afterLast at 3, hence
// rows 1 and 2.
std::variant<std::pair<int, int>, std::string> rowsWithinTimes(const LoadingState& loading, double from, double to) {
    if (const std::optional<std::string> refusal = timeClockRefusal(loading)) return *refusal;
    // Times never go back (the time clock plays no table whose times do).
    const std::vector<double>& times = loading.loads.times();
    const auto first = std::lower_bound(times.begin(), times.end(), from);
    const auto afterLast = std::upper_bound(times.begin(), times.end(), to);
    // With those times, 1.5 to 2 falls between two rows and both searches give 3; a reversed
    // range, 3 to 0, gives 4 and 1. Neither holds a row.
    if (first >= afterLast) return std::string("no row's time lies within the range");
    return std::pair<int, int>(static_cast<int>(first - times.begin()),
                               static_cast<int>(afterLast - times.begin() - 1));
}

std::optional<std::string> timeClockRefusal(const LoadingState& loading) {
    return timesRefusal(loading.loads.times(), loading.loads.timeFault());
}

// Starts the load and answers pending; the reply comes from the continuation, which finishLoad()
// runs once the new table is in place or the old one has been kept.
CommandOutcome startNamedLoad(LoadingState& loading, PlayerCall& call, const std::string& path,
                              std::optional<double> rate) {
    // The session outlives its loads: what the continuation changes is still there.
    VisualizerState* const visualizer = &call.context.visualizer;
    PlayerState* const player = &call.context.player;
    LoadingState* const state = &loading;
    // The continuation runs after this call has returned, so it copies this Completion and the
    // pointers and does not touch call.
    const Completion reply = call.defer();
    // Worked out while the sender is at hand. It travels in the load's request, which a reload
    // uses again.
    const Confinement confinement = readConfinement(call.context.settings, call.sender);
    const LaunchSettings* const settings = &call.context.settings;
    loading.loads.loadNamed(
        path, acceptForClock(*player),
        [=](const LoadReport& report) {
            // A failed or refused load returns before anything below, so rate, file and live
            // following stay as they belong to the table still in place.
            if (!report.loaded) {
                reply.fail(loadFailureFor(*settings, reply.target(), path, report.failure));
                return;
            }
            if (rate) visualizer->playbackFps = *rate;
            player->file = path;
            leaveEndForNewTable(*player);
            // A new table takes the playhead, wherever the row lands.
            state->live = LiveFollow{};
            // Comes after the table was put in place, so loadedPath() already names the new file.
            followLoadedFile(*state);
            // A file of 100 rows below one header line answers 100, 1 and then the columns read.
            std::vector<ReplyValue> values{static_cast<int32_t>(report.rows),
                                           static_cast<int32_t>(report.linesSkipped)};
            // A file with a header says which of its columns it read.
            if (!report.columns.empty()) values.emplace_back(report.columns);
            reply.done(values);
        },
        confinement);
    return CommandOutcome::pending();
}

// Holds the calling thread until the file is read. There is no peer to reply to, so a failure goes
// whole to standard error and the caller gets false.
bool loadLaunchFile(LoadingState& loading, const std::string& path, VisualizerState& visualizer,
                    const PlayerState& player) {
    const LoadReport report = loading.loads.loadNamedNow(visualizer, path, acceptForClock(player));
    if (!report.loaded) std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, report.failure.c_str());
    return report.loaded;
}

void addLoadingCommands(CommandTable& table, LoadingState& loading) {
    // Commands that change how files are read, or which file is watched, wait for a running load.
    // The speed touches nothing a load reads or replaces, so it is answered at once.
    table.add({"/pathorb/time-column", "n",
               "the column (from 1) of named files that holds each row's time in seconds (default 4)",
               on(loading, timeColumnCommand), DuringLoads::wait});
    table.add({"/pathorb/columns", "s",
               "the header's names of the columns of named files that hold x, y, z and the time: "
               "\"x=east,y=north,z=up,t=stamp\" (any of them; \"\" to choose by the names alone)",
               on(loading, columnsCommand), DuringLoads::wait});
    table.add({"/pathorb/time-unit", "s",
               "the unit of named files' times: \"s\", \"ms\", \"us\" or \"ns\" (\"\": by the time column's "
               "name, else seconds); ISO 8601 date-times are read as such",
               on(loading, timeUnitCommand), DuringLoads::wait});
    table.add({"/pathorb/speed", "n", "how fast the \"time\" clock plays: 1 real time, 2 twice as fast",
               on(loading, speedCommand), DuringLoads::answerAtOnce});
    table.add({"/pathorb/watch", "b", "1: reload the loaded file whenever it is written anew; 0: stop",
               on(loading, watchCommand), DuringLoads::wait});
}

void addLoadingStatus(std::vector<StatusSource>& sources, const LoadingState& loading) {
    // The values are read anew each time the source is called.
    sources.push_back([&loading](const PlayerContext& context, StatusPairs& pairs) {
        loadingStatus(loading, context.player, pairs);
    });
}

// The column names and the unit go through the same functions as their commands, so both ways take
// the same values. The time column arrives here as text and there as a number, and each has its
// own check against the same bounds.
void addLoadingOptions(OptionTable& table, LoadingState& loading) {
    table.add({"--time-column", "N", "named files hold each row's time in seconds in column N (default 4)",
               [&loading](const std::string& value) { return takeTimeColumn(loading, value); }});
    table.add({"--columns", "x=NAME,...",
               "named files hold x, y, z and the time in the header's columns so named (x=, y=, z=, t=)",
               [&loading](const std::string& value) { return takeColumnNames(loading, value); }});
    table.add({"--time-unit", "UNIT", "named files' times are in UNIT: s, ms, us or ns (default: by the column's name)",
               [&loading](const std::string& value) { return takeTimeUnit(loading, value); }});
    // Only notes the wish; no watch begins here.
    table.add({"--watch", "", "reload the loaded file whenever it is written anew", [&loading](const std::string&) {
                   loading.watchWanted = true;
                   return std::string();
               }});
}

LoaderHooks loaderHooks(LoadingState& loading) {
    LoaderHooks hooks;
    hooks.startNamedLoad = [&loading](PlayerCall& call, const std::string& path, std::optional<double> rate) {
        return startNamedLoad(loading, call, path, rate);
    };
    hooks.timeClockRefusal = [&loading] { return timeClockRefusal(loading); };
    hooks.loadProgress = [&loading]() -> std::optional<double> {
        // Nothing, rather than 0, tells that no load runs: a load just begun may also stand at 0.
        if (!loading.loads.busy()) return std::nullopt;
        return loading.loads.progress();
    };
    hooks.rowsWithinTimes = [&loading](double from, double to) { return rowsWithinTimes(loading, from, to); };
    return hooks;
}

TimeClockHooks timeClockHooks(LoadingState& loading) {
    TimeClockHooks hooks;
    // Passes the question on to timeClockDue() together with the loading state, which the hook's
    // caller does not supply.
    hooks.due = [&loading](const VisualizerState& visualizer, PlayerState& player) {
        return timeClockDue(loading, visualizer, player);
    };
    return hooks;
}
