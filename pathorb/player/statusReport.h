#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "player/commandTable.h"
#include "player/replies.h"

// /pathorb/status answers with key-value pairs, a string key before each value. The pairs
// come from status sources, one function per extension that appends its own pairs
// (the player's "state", "row", ...; the view's "trail", ...), in registration order.

using StatusPairs = std::vector<std::pair<std::string, ReplyValue>>;
using StatusSource = std::function<void(const PlayerContext&, StatusPairs&)>;

StatusPairs gatherStatus(const std::vector<StatusSource>& sources, const PlayerContext& context);
// The /pathorb/status reply: key, value, key, value...
ofxOscMessage statusMessage(const StatusPairs& pairs);
