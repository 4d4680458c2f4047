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

struct VisualizerState;

// The row status, pushes and replies report: the row drawn. A row the core left outside
// the table (a Goto beyond it, or below 0) is folded into the table's rows as the scene's
// playback step folds it; without rows it stays as it is.
int rowAsDrawn(const VisualizerState& visualizer);

StatusPairs gatherStatus(const std::vector<StatusSource>& sources, const PlayerContext& context);
// The /pathorb/status reply: key, value, key, value...
ofxOscMessage statusMessage(const StatusPairs& pairs);
