#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "player/commandTable.h"
#include "player/keyTable.h"
#include "player/optionTable.h"
#include "player/otherTracks.h"
#include "player/statusReport.h"

// What the player's commands and the overlay ask of the table's loader, handed in with
// the tables so that neither names the loader. The program sets each one.
struct LoaderHooks {
    // /pathorb/load: starts the load of a named file; done or fail goes to the sender
    // once the load is through.
    std::function<CommandOutcome(PlayerCall& call, const std::string& path, std::optional<double> rate)> startNamedLoad;
    // Why the time clock cannot play the table in place, if it cannot.
    std::function<std::optional<std::string>()> timeClockRefusal;
    // The fraction read while a load runs; nothing otherwise.
    std::function<std::optional<double>()> loadProgress;
    // The rows whose times lie from `from` to `to` seconds (the first and the last), or
    // why there are none.
    std::function<std::variant<std::pair<int, int>, std::string>(double from, double to)> rowsWithinTimes;
};

// Every extension's commands, status pairs, options and keys, gathered once by the
// session, the one place that names the extensions (session.cpp). Their order is the
// order of --help, /pathorb/namespace and /pathorb/status.
struct PlayerRegistry {
    CommandTable commands;
    std::vector<StatusSource> status;
    // Values of things that come and go (named paths), keyed by their address after
    // /pathorb/ ("path/d0/row"): OSCQuery serves and pushes them beside the status pairs;
    // /pathorb/status leaves them out, so that its reply stays one datagram.
    std::vector<StatusSource> objectValues;
    OptionTable options;
    KeyTable keys;
    LoaderHooks loader;
    OtherTracks tracks;
};
