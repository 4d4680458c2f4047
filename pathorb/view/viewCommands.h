#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "player/commandTable.h"
#include "player/keyTable.h"
#include "player/statusReport.h"
#include "view/overlayText.h"
#include "view/sceneView.h"

// The view's entries in the player's tables, acting on the session's SceneView:
//   /pathorb/view/trail n          0 off, -1 the whole path, n > 0 the last n rows played
//   /pathorb/view/overlay 1|0      show or hide the overlay
//   /pathorb/view/camera "fixed"|"orbit"|"follow"|"fit"
//   /pathorb/view/orbit/reset      the orbit camera back to its first view
// each answered done with the new setting, or fail with the setting unchanged; status
// pairs "trail" (int), "overlay" (int, 1 or 0) and "camera" (string); keys that send
// them: T (trail: off, last 200 rows, whole), H (overlay), C (camera: fixed, orbit,
// follow, fit) and 0 (orbit/reset).
void addViewCommands(CommandTable& table, SceneView& view);
void addViewStatus(std::vector<StatusSource>& sources, const SceneView& view);
void addViewKeys(KeyTable& table, SceneView& view);

// A colour-by command's fixed range, from its arguments at `first` on: none (the values'
// own range), or a low and a high end with low below high; or why the command is refused.
struct ColourRangeArguments {
    std::optional<std::pair<double, double>> range;
    std::string refusal;  // empty when the arguments are sound
};
ColourRangeArguments colourRangeArguments(const ofxOscMessage& message, int first);

// What the overlay shows, from the core's and the player's state.
OverlayFacts overlayFacts(const PlayerContext& context, double framesPerSecond);
