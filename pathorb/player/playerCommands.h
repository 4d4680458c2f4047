#pragma once

#include <vector>

#include "player/commandTable.h"
#include "player/statusReport.h"

// The player's own entries: the transport, load, status, subscription and discovery
// commands of the /pathorb/ namespace, and the status pairs "state", "row", "rows",
// "rate", "achieved", "direction", "loop", "clock", "file".
void addPlayerCommands(CommandTable& table);
void addPlayerStatus(std::vector<StatusSource>& sources);
