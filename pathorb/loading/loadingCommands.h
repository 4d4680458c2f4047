#pragma once

// The loading extension's entries in the player's tables:
//   commands  /pathorb/time-column n, /pathorb/columns s, /pathorb/time-unit s, /pathorb/speed n,
//             /pathorb/watch n; the player's
//             /pathorb/load and /pathorb/clock "time" go through startNamedLoad and
//             timeClockRefusal below;
//   status    "loading" (1 while a load runs), "progress" (fraction read), "time-column",
//             "columns" (the names set, as --columns takes them), "time-unit", "speed", "times" (1
//             when the table has times), "watch";
//   options   --time-column N, --columns x=NAME,..., --time-unit UNIT, --watch.
// Pushes to subscribers: /pathorb/loading <fraction> while a load runs (at most 10 a
// second, and 1 when it ends), /pathorb/reloaded <rows> and /pathorb/reload-failed
// <reason> after a reload on change.

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "loading/backgroundLoads.h"
#include "loading/loadingState.h"
#include "player/commandTable.h"
#include "player/optionTable.h"
#include "player/playerState.h"
#include "player/registry.h"
#include "player/statusReport.h"
#include "player/transport.h"

// Each entry acts on loading, the session's loading state.
void addLoadingCommands(CommandTable& table, LoadingState& loading);
void addLoadingStatus(std::vector<StatusSource>& sources, const LoadingState& loading);
void addLoadingOptions(OptionTable& table, LoadingState& loading);
// What the player's commands and the overlay ask of the loader, and the time clock the
// transport plays: the program hands these to the player.
LoaderHooks loaderHooks(LoadingState& loading);
TimeClockHooks timeClockHooks(LoadingState& loading);

// /pathorb/load: starts the load of a named file off the frame loop; done (rows read,
// lines skipped) or fail goes to the sender once the load is through.
CommandOutcome startNamedLoad(LoadingState& loading, PlayerCall& call, const std::string& path,
                              std::optional<double> rate);
// Why the time clock cannot play the table in place, if it cannot.
std::optional<std::string> timeClockRefusal(const LoadingState& loading);
// The first and last rows whose times lie from `from` to `to` seconds, or why none.
std::variant<std::pair<int, int>, std::string> rowsWithinTimes(const LoadingState& loading, double from, double to);
// Loads the file named on the command line at once, with its times; false (with the
// reason on standard error) when it cannot be loaded.
bool loadLaunchFile(LoadingState& loading, const std::string& path, VisualizerState& visualizer,
                    const PlayerState& player);
// Refuses a table the time clock cannot play while the clock is "time".
BackgroundLoads::Acceptance acceptForClock(const PlayerState& player);
