#pragma once

#include <vector>

#include "player/commandTable.h"
#include "player/keyTable.h"
#include "player/optionTable.h"
#include "player/statusReport.h"

// Every extension's commands, status pairs, options and keys, gathered once at start
// by registerExtensions (registry.cpp), the one place that names the extensions.
struct PlayerRegistry {
    CommandTable commands;
    std::vector<StatusSource> status;
    OptionTable options;
    KeyTable keys;
};

// Fills registry with every extension's entries.
void registerExtensions(PlayerRegistry& registry);

// The program's registry, filled on first use.
const PlayerRegistry& playerRegistry();
