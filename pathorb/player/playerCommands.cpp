/*
 * Implements the transport, rate, loop, clock, subscription and query commands, and the player's
 * part of the status reply. addPlayerCommands enters each handler in the command table with its
 * address, argument signature and behaviour during loads. A handler takes a PlayerCall, checks its
 * arguments before it changes anything, acts on the visualizer and player state in the call's
 * context, and returns an outcome that carries the resulting value. Step and the two seeks share
 * one order: check the argument, move the clock if it moves alone, refuse an empty table, then
 * move the main row.
 */
#include "player/playerCommands.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "player/launchSettings.h"
#include "player/namespaceWords.h"
#include "player/pathConfinement.h"
#include "player/playerState.h"
#include "player/registry.h"
#include "player/trackClockMoves.h"
#include "player/transport.h"
#include "state.h"

namespace {

// Port 0 is left out because it cannot be sent to. kBadPort spells out both limits and has to
// change with them.
constexpr int kLowestPort = 1;
constexpr int kHighestPort = 65535;

constexpr const char* kNothingLoaded = "no rows loaded";
constexpr const char* kNoTrackMoves = "no visible track moves from its first row";
constexpr const char* kOutOfRange = "must lie within the 32-bit range";
constexpr const char* kBadPort = "the port must be a whole number from 1 to 65535";

// A count of rows: faders send floats, so the nearest whole number, within 32 bits.
bool rowsArgument(const ofxOscMessage& message, int index, int64_t& value) {
    const double number = std::round(numberArgument(message, index));
    // Tested before the cast, since casting a double outside the integer's range is undefined.
    // Rounding first lets 2147483647.4 pass as the highest value. On failure value is left as the
    // caller set it.
    if (number < std::numeric_limits<int32_t>::min() || number > std::numeric_limits<int32_t>::max()) return false;
    value = static_cast<int64_t>(number);
    return true;
}

// For the arguments a signature puts in brackets. Handlers read the others without asking, so a
// signature made looser needs a test in its handler.
bool hasArgument(const PlayerCall& call, int index) { return call.message.getNumArgs() > index; }

// Transport replies and the status both take the state from here, so they use the same words for
// it.
ReplyValue stateValue(const PlayerContext& context) {
    return std::string(playbackStateName(context.visualizer, context.player));
}

// Shared by the step and seek replies and the status, so all of them report the row in the same
// way. Narrowed to 32 bits for the reply's integer.
ReplyValue rowValue(const PlayerContext& context) { return static_cast<int32_t>(rowAsDrawn(context.visualizer)); }

// Checks everything that can be told from the message alone, then hands the call to the loader,
// which produces the final answer. A bad path or rate therefore fails before a load begins.
CommandOutcome load(PlayerCall& call) {
    PlayerContext& context = call.context;
    const std::string path = stringArgument(call.message, 0);
    if (path.empty()) return CommandOutcome::fail("the path is empty");
    // Asked with the sender, because the same path can be allowed for one sender and refused for
    // another.
    const std::string violation = confinementViolation(context.settings, call.sender, path, PathUse::read);
    if (!violation.empty()) return CommandOutcome::fail(violation);
    double rate = 0.0;
    // The rate is optional, and the loader is given nothing when it is missing, so that the 0
    // above is not mistaken for a requested rate.
    if (hasArgument(call, 1)) {
        rate = numberArgument(call.message, 1);
        // Written as a negation so that a rate that is not a number is refused too.
        if (!(rate > 0)) return CommandOutcome::fail("the rate must be greater than 0");
    }
    // Read off the frame loop; done or fail follows the load.
    return call.context.registry.loader.startNamedLoad(
        call, path, hasArgument(call, 1) ? std::optional<double>(rate) : std::nullopt);
}

// The transport function is a template argument, so each one gets a plain handler of the table's
// type without a wrapper of its own. The state is read after the call, so the reply tells what the
// command led to.
template <void (*Transport)(VisualizerState&, PlayerState&)>
CommandOutcome transportCommand(PlayerCall& call) {
    Transport(call.context.visualizer, call.context.player);
    return CommandOutcome::done({stateValue(call.context)});
}

CommandOutcome stepCommand(PlayerCall& call) {
    // Stands only when the argument is missing; an explicit 0 is passed on as 0.
    int64_t rows = 1;
    if (hasArgument(call, 0) && !rowsArgument(call.message, 0, rows)) return CommandOutcome::fail(kOutOfRange);
    // Has to come before the test for an empty table: with no main rows loaded, other tracks may
    // still be there to move, and that test would refuse the command.
    if (movesClockAlone(call.context)) {
        stepClock(call.context, rows);
        return CommandOutcome::done({rowValue(call.context)});
    }
    if (tableRows(call.context.visualizer) == 0) return CommandOutcome::fail(kNothingLoaded);
    step(call.context.visualizer, call.context.player, rows);
    return CommandOutcome::done({rowValue(call.context)});
}

CommandOutcome seekCommand(PlayerCall& call) {
    int64_t row = 0;
    // Only the 32-bit range is checked here, so a negative row or one past the end goes on to seek
    // or seekClock as it is.
    if (!rowsArgument(call.message, 0, row)) return CommandOutcome::fail(kOutOfRange);
    if (movesClockAlone(call.context)) {
        seekClock(call.context, row);
        return CommandOutcome::done({rowValue(call.context)});
    }
    if (tableRows(call.context.visualizer) == 0) return CommandOutcome::fail(kNothingLoaded);
    seek(call.context.visualizer, call.context.player, row);
    return CommandOutcome::done({rowValue(call.context)});
}

CommandOutcome seekFractionCommand(PlayerCall& call) {
    const double fraction = numberArgument(call.message, 0);
    // Both ends are allowed: 0 and 1 are valid fractions.
    if (fraction < 0 || fraction > 1) return CommandOutcome::fail("the fraction must be from 0 to 1");
    if (movesClockAlone(call.context)) {
        // Unlike stepping or seeking to a row, a fraction needs an end to measure against, so this
        // can fail when no visible track has one.
        if (!seekClockToFraction(call.context, fraction)) return CommandOutcome::fail(kNoTrackMoves);
        return CommandOutcome::done({rowValue(call.context)});
    }
    if (tableRows(call.context.visualizer) == 0) return CommandOutcome::fail(kNothingLoaded);
    // The fraction becomes a row first, so the move itself is the same as that of the seek
    // command.
    seek(call.context.visualizer, call.context.player, rowAtFraction(call.context.visualizer, fraction));
    return CommandOutcome::done({rowValue(call.context)});
}

CommandOutcome rateCommand(PlayerCall& call) {
    const double rate = numberArgument(call.message, 0);
    if (!(rate > 0)) return CommandOutcome::fail("the rate must be greater than 0");
    // Kept in the visualizer as a double; the reply and the status carry it as a float, so they
    // can show a slightly rounded value.
    call.context.visualizer.playbackFps = rate;
    return CommandOutcome::done({static_cast<float>(rate)});
}

CommandOutcome directionCommand(PlayerCall& call) {
    Direction direction = Direction::forward;
    // The starting value only gives the parser something to write to; a word it does not know
    // fails before the player is touched.
    if (!parseDirection(stringArgument(call.message, 0), direction)) {
        return CommandOutcome::fail("expects \"forward\" or \"backward\"");
    }
    setDirection(call.context.player, direction);
    // Replies with the name of the value set, not with the sender's text.
    return CommandOutcome::done({std::string(directionName(direction))});
}

CommandOutcome loopCommand(PlayerCall& call) {
    LoopMode mode = LoopMode::loop;
    if (!parseLoopMode(stringArgument(call.message, 0), mode)) {
        return CommandOutcome::fail("expects \"loop\", \"once\" or \"pingpong\"");
    }
    // The main path's mode is set in the player and the other tracks' through the hook, so both
    // calls are needed for the modes to agree.
    setLoopMode(call.context.player, mode);
    // Every track ends as the main path does.
    const OtherTracks& tracks = call.context.registry.tracks;
    // The hook is empty until the program sets it, and calling an empty std::function throws.
    if (tracks.setLoopMode) tracks.setLoopMode(mode);
    return CommandOutcome::done({std::string(loopModeName(mode))});
}

// Why the time clock cannot play the table, as the sender may be told: beyond loopback
// only the line ("line 12"), so that nothing a file holds leaves the machine.
std::string timeClockRefusalFor(const ReplyTarget& sender, const std::string& refusal) {
    if (isLoopbackAddress(sender.host)) return refusal;
    return refusal.substr(0, refusal.find(':'));
}

CommandOutcome clockCommand(PlayerCall& call) {
    ClockMode mode = ClockMode::frames;
    if (!parseClockMode(stringArgument(call.message, 0), mode)) {
        return CommandOutcome::fail("expects \"frames\", \"exact\" or \"time\"");
    }
    // With no main path the clock plays named paths alone, at their own times.
    if (mode == ClockMode::time && tableRows(call.context.visualizer) > 0) {
        if (const std::optional<std::string> refusal = call.context.registry.loader.timeClockRefusal()) {
            return CommandOutcome::fail(timeClockRefusalFor(call.sender, *refusal));
        }
    }
    if (mode == ClockMode::time) holdPlayerTimeClock(call.context.player);
    call.context.player.clock = mode;
    // The clock's unit follows at once, so that a clock set before the next frame is read
    // in it (without a rate, rows would hold no seconds).
    call.context.player.playClock.countInRows(mode != ClockMode::time, call.context.visualizer.playbackFps);
    return CommandOutcome::done({std::string(clockModeName(mode))});
}

CommandOutcome statusCommand(PlayerCall& call) {
    // Done before the status is gathered, so that its subscriber count is taken after the list has
    // been tidied.
    forgetRefusingSubscribers(call.context);
    return CommandOutcome::reply(statusMessage(gatherStatus(call.context.registry.status, call.context)));
}

// The subscriber a (un)subscribe names: the sender, or the port given on its host.
bool subscriberOf(const PlayerCall& call, ReplyTarget& target) {
    // The host stays the sender's own; a message can replace only the port.
    target = call.sender;
    if (!hasArgument(call, 0)) return true;
    const double port = numberArgument(call.message, 0);
    // A port is not rounded as row counts are: 9000.5 is refused. The comparison with trunc also
    // refuses a value that is not a number, as it is unequal to itself.
    if (port != std::trunc(port) || port < kLowestPort || port > kHighestPort) return false;
    target.port = static_cast<int>(port);
    return true;
}

CommandOutcome subscribeCommand(PlayerCall& call) {
    ReplyTarget target;
    if (!subscriberOf(call, target)) return CommandOutcome::fail(kBadPort);
    // Comes before the add, since a place freed here may be the one the new subscriber needs.
    forgetRefusingSubscribers(call.context);
    // Full is the only result treated as a failure; any other is answered as done with the port in
    // use.
    if (call.context.player.subscribers.add(target) == Subscribers::AddResult::full) {
        return CommandOutcome::fail("already " + std::to_string(Subscribers::kMaxSubscribers) + " subscribers");
    }
    return CommandOutcome::done({static_cast<int32_t>(target.port)});
}

CommandOutcome unsubscribeCommand(PlayerCall& call) {
    ReplyTarget target;
    if (!subscriberOf(call, target)) return CommandOutcome::fail(kBadPort);
    // remove tells whether the target was there, so unsubscribing twice fails the second time,
    // naming the host and port that were looked for.
    if (!call.context.player.subscribers.remove(target)) {
        return CommandOutcome::fail(target.host + ":" + std::to_string(target.port) + " is not subscribed");
    }
    return CommandOutcome::done({static_cast<int32_t>(target.port)});
}

// Answers with a message on its own address, not with done.
CommandOutcome pingCommand(PlayerCall&) { return CommandOutcome::reply(makeReply(kPongAddress, {})); }

CommandOutcome namespaceCommand(PlayerCall& call) {
    // Read from the table at the time of the call, so commands registered by other extensions are
    // listed as well.
    const std::vector<PlayerCommand>& commands = call.context.registry.commands.commands();
    std::vector<ofxOscMessage> entries;
    for (const PlayerCommand& command : commands) {
        entries.push_back(
            makeReply(kNamespaceAddress, {command.address, acceptedTypeTags(command.signature), command.description}));
    }
    // The count goes out with the entries, one for each command, so a client can tell whether it
    // has received them all.
    return CommandOutcome::done({static_cast<int32_t>(commands.size())}, std::move(entries));
}

// Appends its pairs to a list that other sources may also fill, so it must not clear it. The keys
// are what clients read by name; renaming one breaks them.
void playerStatus(const PlayerContext& context, StatusPairs& pairs) {
    const VisualizerState& visualizer = context.visualizer;
    PlayerState& player = context.player;
    pairs.emplace_back("state", stateValue(context));
    pairs.emplace_back("row", rowValue(context));
    pairs.emplace_back("rows", static_cast<int32_t>(tableRows(visualizer)));
    pairs.emplace_back("rate", static_cast<float>(visualizer.playbackFps));
    // The rate measured up to this frame's time, next to the one asked for above.
    pairs.emplace_back("achieved", static_cast<float>(player.achieved.rowsPerSecond(context.nowMicros)));
    pairs.emplace_back("direction", std::string(directionName(player.direction)));
    pairs.emplace_back("loop", std::string(loopModeName(player.loop)));
    pairs.emplace_back("clock", std::string(clockModeName(player.clock)));
    pairs.emplace_back("file", player.file);
    pairs.emplace_back("subscribers", static_cast<int32_t>(player.subscribers.all().size()));
    // 1 while the row drawn is a gap (state.h): the path has no point there.
    pairs.emplace_back("gap", static_cast<int32_t>(currentRowIsGap(visualizer) ? 1 : 0));
}

}  // namespace

// In a signature "s" is a string, "n" a number, and brackets mark what may be left out. Commands
// that act on the loaded rows or the playing position are marked wait; those that only set a
// preference, manage subscribers or answer a question are answered at once.
void addPlayerCommands(CommandTable& table) {
    table.add({"/pathorb/load", "s[n]",
               "load the named CSV file, optionally set the rate; done carries rows read, lines skipped and, for a "
               "file with a header, the columns read",
               load, DuringLoads::wait});
    table.add({"/pathorb/play", "", "start or resume playing; after \"once\" ended, start over", transportCommand<play>,
               DuringLoads::wait});
    table.add({"/pathorb/pause", "", "hold at the current row; the scene keeps drawing", transportCommand<pause>,
               DuringLoads::wait});
    table.add({"/pathorb/toggle", "", "play when held, pause when playing", transportCommand<togglePause>,
               DuringLoads::wait});
    table.add({"/pathorb/stop", "", "pause and go to the first row", transportCommand<stop>, DuringLoads::wait});
    table.add({"/pathorb/step", "[n]",
               "pause and move n rows (default 1, negative back, rounded); wraps in loop mode, else stops at the end; "
               "with no rows, the other tracks' clock by n rows at the rate",
               stepCommand, DuringLoads::wait});
    table.add({"/pathorb/seek", "n",
               "go to that row (0 is the first, rounded), clamped to the first and last; with no rows, the other "
               "tracks' clock to that row at the rate",
               seekCommand, DuringLoads::wait});
    table.add({"/pathorb/seek/fraction", "n",
               "go to that fraction of the path, 0 to 1; with no rows, the other tracks' clock that "
               "fraction of the way to the latest one's last row",
               seekFractionCommand, DuringLoads::wait});
    table.add(
        {kRateCommand, "n", "set the rate in rows per second, greater than 0", rateCommand, DuringLoads::answerAtOnce});
    table.add({"/pathorb/direction", "s", "\"forward\" or \"backward\"", directionCommand, DuringLoads::answerAtOnce});
    table.add({"/pathorb/loop", "s",
               "at the end of every track: \"loop\" wraps, \"once\" holds and ends, \"pingpong\" turns round",
               loopCommand, DuringLoads::answerAtOnce});
    // Marked wait, unlike the rate, direction and loop settings, because clockCommand has to ask
    // whether the loaded table can be played by its times.
    table.add({kClockCommand, "s",
               "\"frames\": at most a row a frame; \"exact\": rows by elapsed time x rate, without drift; "
               "\"time\": rows at their times (time column) x speed",
               clockCommand, DuringLoads::wait});
    table.add({"/pathorb/status", "", "reply /pathorb/status with key-value pairs", statusCommand,
               DuringLoads::answerAtOnce});
    table.add({"/pathorb/subscribe", "[n]",
               "push /pathorb/row, /pathorb/state and /pathorb/ended to the sender (or this port on its host)",
               subscribeCommand, DuringLoads::answerAtOnce});
    table.add({"/pathorb/unsubscribe", "[n]", "stop the pushes to the sender (or this port on its host)",
               unsubscribeCommand, DuringLoads::answerAtOnce});
    table.add({"/pathorb/ping", "", "reply /pathorb/pong", pingCommand, DuringLoads::answerAtOnce});
    table.add({"/pathorb/namespace", "", "reply /pathorb/namespace <address> <type tags> <description> per command",
               namespaceCommand, DuringLoads::answerAtOnce});
}

// statusCommand gathers its reply from such a list of sources; the place in the list is the order
// of registration.
void addPlayerStatus(std::vector<StatusSource>& sources) { sources.push_back(playerStatus); }
