/*
 * Answers a per-path command that names the main path, either by running the main path's own
 * command or with a reply made here. runOnMainPath takes the word out of the call's address and
 * tries a table of commands to pass on, then a table of refusals, then live, status and settings,
 * and fails for a word found in none. A command passed on is looked up in the player's registry
 * and run on a copy of the message without the leading id, so the main path's own handler checks
 * and applies what follows. The two tables are only read; every other value comes from the call's
 * context.
 */
#include "paths/mainPathCommands.h"

#include <cstdint>
#include <map>
#include <string>
#include <variant>

#include "player/playerState.h"
#include "player/registry.h"
#include "player/routedMessage.h"
#include "player/statusReport.h"
#include "player/transport.h"

namespace {

// The per-path command's word after "/pathorb/path/", "" for another address.
std::string perPathWord(const std::string& address) {
    const std::string prefix = std::string(kPlayerPrefix) + "path/";
    return address.compare(0, prefix.size(), prefix) == 0 ? address.substr(prefix.size()) : std::string();
}

// The main path's own command for a per-path word (its word after "/pathorb/"), the
// arguments after the id its own.
const std::map<std::string, std::string>& mainCommands() {
    // The two sides differ only for trail and colour-by, whose main commands sit under view/; a
    // word added here must be a command in the player's registry, or runMainCommand fails it.
    static const std::map<std::string, std::string> commands = {
        {"load", "load"},         {"append", "append"}, {"append/rows", "append/rows"}, {"append/blob", "append/blob"},
        {"max-rows", "max-rows"}, {"loop", "loop"},     {"trail", "view/trail"},        {"colour-by", "view/colour-by"},
    };
    return commands;
}

// Why a per-path setting has no meaning for the main path.
const std::map<std::string, std::string>& refusals() {
    static const std::map<std::string, std::string> refused = {
        {"offset", "the main path is the clock's: its offset is 0"},
        {"speed", "the main path is the clock's: its speed is the rate's (/pathorb/rate, /pathorb/speed)"},
        {"visible", "the main path is always shown"},
        {"colour", "the main path's colour is its own (/pathorb/view/colour-by)"},
        {"remove", "the main path is not removed: load another file in its place"},
    };
    return refused;
}

// message with its first argument (the id) left out, under the same address, so that a
// deferred answer (a load's) keeps the per-path command's word.
ofxOscMessage withoutId(const ofxOscMessage& message, int skipped = 1) {
    ofxOscMessage rest;
    rest.setAddress(message.getAddress());
    rest.setRemoteEndpoint(message.getRemoteIp(), message.getRemotePort());
    // skipped is 1 to leave out the id alone, and 2 for live, whose unit has already become part
    // of the command's address.
    rest.appendArgsOf(message, skipped);
    return rest;
}

// Checks the shortened message against the main command's own signature before its handler runs:
// the per-path signature counts the id as well, so it cannot vouch for the arguments that are
// left. The inner call keeps the context and the sender, so the handler acts for the same client.
CommandOutcome runMainCommand(PlayerCall& call, const std::string& word, int skipped = 1) {
    const std::string address = kPlayerPrefix + word;
    const PlayerCommand* command = call.context.registry.commands.find(address);
    if (!command) return CommandOutcome::fail("no command " + address);
    const ofxOscMessage rest = withoutId(call.message, skipped);
    const std::string mismatch = signatureMismatch(command->signature, rest);
    if (!mismatch.empty()) return CommandOutcome::fail(mismatch);
    PlayerCall inner{call.context, rest, call.sender};
    return command->handler(inner);
}

// An id, "rows" and 5 run the live/rows command with 5 as its only argument. The unit is compared
// with the three words first, so no other text is built into a command address.
CommandOutcome liveOnMainPath(PlayerCall& call) {
    const std::string unit = stringArgument(call.message, 1);
    if (unit == "rows" || unit == "seconds" || unit == "off") return runMainCommand(call, "live/" + unit, 2);
    return CommandOutcome::fail("expects \"rows\", \"seconds\" or \"off\"");
}

// Its trail as the view reports it (the view's own status pair).
int32_t mainTrail(const PlayerContext& context) {
    // The first "trail" pair that holds an int32 is the answer; 0 stands for no such pair.
    for (const auto& [key, value] : gatherStatus(context.registry.status, context)) {
        if (key == "trail" && std::holds_alternative<int32_t>(value)) return std::get<int32_t>(value);
    }
    return 0;
}

// Gives the same ten values in the same order as settingsCommand does for a named path, so a
// client reads both answers alike; only the loop mode and the trail are looked up.
CommandOutcome settingsOfMainPath(PlayerCall& call) {
    const PlayerContext& context = call.context;
    return CommandOutcome::done({std::string(kMainPathId), 0.0f, std::string("seconds"), 1.0f,
                                 std::string(loopModeName(context.player.loop)), int32_t{1}, -1.0f, -1.0f, -1.0f,
                                 mainTrail(context)});
}

// Id, row, rows and state, in the order of a named path's status answer.
CommandOutcome statusOfMainPath(PlayerCall& call) {
    const PlayerContext& context = call.context;
    return CommandOutcome::done({std::string(kMainPathId), static_cast<int32_t>(rowAsDrawn(context.visualizer)),
                                 static_cast<int32_t>(tableRows(context.visualizer)),
                                 std::string(playbackStateName(context.visualizer, context.player))});
}

}  // namespace

bool namesMainPath(const PlayerCall& call) { return namesMainPath(call.message); }

CommandOutcome runOnMainPath(PlayerCall& call) {
    const std::string word = perPathWord(call.message.getAddress());
    const auto main = mainCommands().find(word);
    if (main != mainCommands().end()) return runMainCommand(call, main->second);
    const auto refused = refusals().find(word);
    if (refused != refusals().end()) return CommandOutcome::fail(refused->second);
    // Passed on like the commands of the table, but its target depends on an argument, so it has a
    // function of its own.
    if (word == "live") return liveOnMainPath(call);
    if (word == "status") return statusOfMainPath(call);
    if (word == "settings") return settingsOfMainPath(call);
    return CommandOutcome::fail("the main path takes no /pathorb/path/" + word);
}
