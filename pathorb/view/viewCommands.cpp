/*
 * Turns messages and key presses into changes of the view's settings, and reports those settings
 * and the facts the overlay shows. A handler checks its arguments before it writes anything, so a
 * refused message leaves the settings as they were; one that sets a value answers with what is now
 * in force. Keys do not change the settings themselves: they name a command's address and work out
 * its arguments from the settings at that moment. The commands, keys and status source hold
 * references to the view, which must outlive them.
 */
#include "view/viewCommands.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "player/playerState.h"
#include "player/registry.h"
#include "player/transport.h"
#include "state.h"
#include "view/sceneView.h"
#include "view/viewSettings.h"

namespace {

// The same 1 and 0 the overlay command takes, for its answer and for the status alike.
int32_t overlayValue(const ViewSettings& settings) { return settings.overlay ? 1 : 0; }

CommandOutcome trailCommand(ViewSettings& settings, PlayerCall& call) {
    const double rows = numberArgument(call.message, 0);
    // The order of these tests keeps the cast to int defined. A fraction such as 2.5, or a NaN,
    // fails the first; a number too large for 32 bits fails the second; a very low one is raised
    // to -2 before the cast, so -5000000000 is judged as -2.
    if (rows != std::trunc(rows) || rows > std::numeric_limits<int32_t>::max() ||
        !isTrailLength(static_cast<int>(std::max(rows, -2.0)))) {
        return CommandOutcome::fail("expects 0 (off), -1 (whole path) or a whole number of rows above 0");
    }
    settings.trailRows = static_cast<int>(rows);
    return CommandOutcome::done({static_cast<int32_t>(settings.trailRows)});
}

CommandOutcome overlayCommand(ViewSettings& settings, PlayerCall& call) {
    const double shown = numberArgument(call.message, 0);
    // A NaN differs from both numbers, so it is refused here too.
    if (shown != 0 && shown != 1) return CommandOutcome::fail("expects 1 (show) or 0 (hide)");
    settings.overlay = shown == 1;
    return CommandOutcome::done({overlayValue(settings)});
}

CommandOutcome cameraCommand(ViewSettings& settings, PlayerCall& call) {
    const auto mode = cameraModeNamed(stringArgument(call.message, 0));
    if (!mode) return CommandOutcome::fail("expects \"fixed\", \"orbit\", \"follow\" or \"fit\"");
    settings.camera = *mode;
    return CommandOutcome::done({std::string(cameraModeName(*mode))});
}

CommandOutcome placementCommand(ViewSettings& settings, PlayerCall& call) {
    const auto rule = placementRuleNamed(stringArgument(call.message, 0));
    if (!rule) return CommandOutcome::fail("expects \"core\" or \"fit\"");
    settings.placement = *rule;
    return CommandOutcome::done({std::string(placementRuleName(*rule))});
}

CommandOutcome upCommand(ViewSettings& settings, PlayerCall& call) {
    const auto up = upAxisNamed(stringArgument(call.message, 0));
    if (!up) return CommandOutcome::fail("expects \"y\" or \"z\"");
    settings.up = *up;
    return CommandOutcome::done({std::string(upAxisName(*up))});
}

CommandOutcome colourByCommand(SceneView& view, PlayerCall& call) {
    const ofxOscMessage& message = call.message;
    const auto source = colourSourceNamed(stringArgument(message, 0));
    if (!source) return CommandOutcome::fail(std::string("expects ") + colourSourceChoices());
    // The range is checked whatever the source, so a bad range is refused even along with "off".
    const ColourRangeArguments fixed = colourRangeArguments(message, 1);
    if (!fixed.refusal.empty()) return CommandOutcome::fail(fixed.refusal);
    const VisualizerState& visualizer = call.context.visualizer;
    const bool untimed = view.tableTimes && view.tableTimes().empty();
    // Time is refused only for a table that has rows but no times. With an empty table, or with
    // tableTimes unset, it is accepted, so the choice can be made before there are rows to colour.
    if (*source == ColourSource::time && !visualizer.pointTable.empty() && untimed) {
        return CommandOutcome::fail("the table has no times");
    }
    view.settings.colourBy = ColourBy{*source, fixed.range};
    // colourRange works from the view's settings, so they are written first for the answer to give
    // the new range. It gives nothing while colouring is off or there are no rows, and the answer
    // then carries 0 and 0.
    const auto shown = view.colourRange(visualizer).value_or(std::pair<double, double>(0.0, 0.0));
    return CommandOutcome::done(
        {std::string(colourSourceName(*source)), static_cast<float>(shown.first), static_cast<float>(shown.second)});
}

void viewStatus(const ViewSettings& settings, StatusPairs& pairs) {
    pairs.emplace_back("trail", static_cast<int32_t>(settings.trailRows));
    pairs.emplace_back("overlay", overlayValue(settings));
    pairs.emplace_back("camera", std::string(cameraModeName(settings.camera)));
    pairs.emplace_back("colour-by", std::string(colourSourceName(settings.colourBy.source)));
    pairs.emplace_back("placement", std::string(placementRuleName(settings.placement)));
    pairs.emplace_back("up", std::string(upAxisName(settings.up)));
}

// Binds a command that changes the view's settings into the table's form.
CommandHandler on(ViewSettings& settings, CommandOutcome (*handler)(ViewSettings&, PlayerCall&)) {
    // The settings are captured by reference, so the handler changes the view's own and not a
    // copy.
    return [&settings, handler](PlayerCall& call) { return handler(settings, call); };
}

}  // namespace

// first is where the range's low end would stand. With first at 1, the arguments "speed", 0, 10
// leave two numbers and give the range 0 to 10; "speed" alone leaves none and gives neither range
// nor refusal; "speed", 5 is refused. A caller has to look at the refusal, since a range that is
// absent may also mean that none was asked for.
ColourRangeArguments colourRangeArguments(const ofxOscMessage& message, int first) {
    const int given = message.getNumArgs() - first;
    if (given == 0) return {};
    if (given != 2) return {std::nullopt, "a fixed range needs its low and its high end"};
    const std::pair<double, double> range(numberArgument(message, first), numberArgument(message, first + 1));
    // Put as a negation so that a NaN at either end, which makes the comparison false, is refused
    // along with equal or reversed ends.
    if (!(range.first < range.second)) return {std::nullopt, "the range's low end must be below its high end"};
    return {range, {}};
}

void addViewCommands(CommandTable& table, SceneView& view) {
    ViewSettings& settings = view.settings;
    table.add({"/pathorb/view/trail", "n", "draw the path's trail: 0 off, -1 the whole path, n the last n rows played",
               on(settings, trailCommand), DuringLoads::answerAtOnce});
    table.add({"/pathorb/view/overlay", "b", "show (1) or hide (0) the overlay of row, rates, modes and file",
               on(settings, overlayCommand), DuringLoads::answerAtOnce});
    table.add({"/pathorb/view/camera", "s", "camera: \"fixed\", \"orbit\" (drag, wheel, 0), \"follow\" or \"fit\"",
               on(settings, cameraCommand), DuringLoads::answerAtOnce});
    // Bound by a lambda of its own and not through on(), because the handler needs the view's
    // table times and colour range beside its settings.
    table.add({"/pathorb/view/colour-by", "s[nn]",
               "colour the trail and sphere by a value of each row (viridis): \"speed\", \"time\", \"row\", \"x\", "
               "\"y\", \"z\" or \"off\"; a low and high end fix the range (else the table's)",
               [&view](PlayerCall& call) { return colourByCommand(view, call); }, DuringLoads::answerAtOnce});
    table.add(
        {"/pathorb/view/placement", "s", kPlacementHelp, on(settings, placementCommand), DuringLoads::answerAtOnce});
    table.add({"/pathorb/view/up", "s", kUpHelp, on(settings, upCommand), DuringLoads::answerAtOnce});
    table.add({"/pathorb/view/orbit/reset", "", "put the orbit camera back to its first view (the camera kept)",
               [&view](PlayerCall&) {
                   view.resetOrbit();
                   return CommandOutcome::done();
               },
               DuringLoads::answerAtOnce});
}

void addViewStatus(std::vector<StatusSource>& sources, const SceneView& view) {
    // The settings are read when the source is called, so a status tells the values in force then,
    // not those at the time of adding.
    sources.push_back([&view](const PlayerContext&, StatusPairs& pairs) { viewStatus(view.settings, pairs); });
}

void addViewKeys(KeyTable& table, SceneView& view) {
    const ViewSettings& settings = view.settings;
    table.add(
        {{'t', 'T'},
         ShiftRule::any,
         "T",
         "cycle the trail: off, the last 200 rows, the whole path",
         "/pathorb/view/trail",
         [&settings](const PlayerContext&) { return std::vector<KeyArgument>{nextTrailLength(settings.trailRows)}; }});
    // Sends the opposite of what is set now, which makes a toggle of a command that only takes a
    // definite 1 or 0.
    table.add({{'h', 'H'},
               ShiftRule::any,
               "H",
               "show or hide the overlay",
               "/pathorb/view/overlay",
               [&settings](const PlayerContext&) { return std::vector<KeyArgument>{settings.overlay ? 0 : 1}; }});
    table.add({{'c', 'C'},
               ShiftRule::any,
               "C",
               "cycle the camera: fixed, orbit, follow, fit",
               "/pathorb/view/camera",
               [&settings](const PlayerContext&) {
                   return std::vector<KeyArgument>{std::string(cameraModeName(nextCameraMode(settings.camera)))};
               }});
    // There is no function for the arguments, as the reset command takes none.
    table.add({{'0'},
               ShiftRule::any,
               "0",
               "put the orbit camera back to its first view",
               "/pathorb/view/orbit/reset",
               nullptr});
}

// Gathers one frame's facts from the state and the player. Three rates stay apart: the playback
// rate that is set, the rows a second achieved as of the context's nowMicros, and the frame rate,
// which the caller passes in.
OverlayFacts overlayFacts(const PlayerContext& context, double framesPerSecond) {
    const VisualizerState& visualizer = context.visualizer;
    PlayerState& player = context.player;
    OverlayFacts facts;
    facts.row = visualizer.currentRow;
    facts.rows = tableRows(visualizer);
    facts.setRate = visualizer.playbackFps;
    facts.achievedRate = player.achieved.rowsPerSecond(context.nowMicros);
    facts.playState = playbackStateName(visualizer, player);
    facts.loopMode = loopModeName(player.loop);
    facts.clockMode = clockModeName(player.clock);
    facts.fileName = player.file.empty() ? "-" : player.file;
    facts.framesPerSecond = framesPerSecond;
    // loadProgress may be unset, and calling it then would throw; the facts keep their initial
    // progress instead.
    if (context.registry.loader.loadProgress) facts.loadProgress = context.registry.loader.loadProgress();
    return facts;
}
