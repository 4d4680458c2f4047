#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ofxOscMessage.h"
#include "player/replies.h"

// The /pathorb/ namespace is one table of commands. Each entry has an address, the
// arguments it accepts, a one-line description and a handler. Every extension adds its
// entries from its own file (addPlayerCommands, addViewCommands, ...); /pathorb/namespace,
// --help and the manual list the table.
//
// Arguments are written as a signature, one letter an argument, optional ones in
// brackets at the end: "s" a string; "n" a number, which may come as an int32, float,
// int64 or double and must be finite and within a float's range; "b" a flag, a number
// as "n" takes it or true or false (read as 1 and 0). So "s[n]" takes a string and an
// optional number. The dispatcher checks a message against the signature before the
// handler runs, so a handler reads its arguments without further checks (numberArgument,
// stringArgument); arguments of any other type, and a message whose arguments could not
// be read, are refused there.
//
// Each entry also declares whether it waits for a load in progress. A command whose
// meaning depends on the table being loaded (a seek, a transport command, a load, a
// snapshot of what the table shows) waits: it is held with every other such message and
// applied after the load, in the order of arrival. Any other command (ping, status, a
// view setting, the rate) is handled at once, so that a peer can follow the load.
//
// A handler returns its outcome: done (with values for the done reply), fail (with a
// reason, having changed nothing) or answered (it has sent its own reply, as status
// does). The dispatcher sends the done or fail reply to the sender.

struct PlayerState;
struct VisualizerState;
struct PlayerRegistry;
struct LaunchSettings;

// What a handler may touch.
struct PlayerContext {
    VisualizerState& visualizer;
    PlayerState& player;
    PlayerReplies& replies;
    const PlayerRegistry& registry;
    const LaunchSettings& settings;
    int64_t nowMicros;
};

struct PlayerCall {
    PlayerContext& context;
    const ofxOscMessage& message;
    ReplyTarget sender;
};

struct CommandOutcome {
    enum class Kind { done, fail, answered };
    Kind kind = Kind::done;
    std::vector<ReplyValue> values;  // done
    std::string reason;              // fail

    static CommandOutcome done(std::vector<ReplyValue> values = {}) { return {Kind::done, std::move(values), {}}; }
    static CommandOutcome fail(std::string reason) { return {Kind::fail, {}, std::move(reason)}; }
    static CommandOutcome answered() { return {Kind::answered, {}, {}}; }
};

using CommandHandler = std::function<CommandOutcome(PlayerCall&)>;

// What a command does while a load runs (see above).
enum class DuringLoads { wait, answerAtOnce };

struct PlayerCommand {
    std::string address;      // "/pathorb/seek/fraction"
    std::string signature;    // "n", "s[n]", "b", "" (see above)
    std::string description;  // one line
    CommandHandler handler;
    // Waiting keeps the order a command had before loads ran off the frame loop.
    DuringLoads duringLoads = DuringLoads::wait;
};

class CommandTable {
public:
    void add(PlayerCommand command);
    const PlayerCommand* find(const std::string& address) const;
    const std::vector<PlayerCommand>& commands() const { return entries; }

private:
    std::vector<PlayerCommand> entries;
};

// The address after "/pathorb/": the <command> word of done and fail replies.
std::string commandWord(const std::string& address);

// The OSC type tags a signature accepts, alternatives joined by "|": "s[n]" gives
// ",s|,si|,sf|,sh|,sd".
std::string acceptedTypeTags(const std::string& signature);

// Empty when message's arguments fit signature, else why not ("expects ...").
std::string signatureMismatch(const std::string& signature, const ofxOscMessage& message);

// Arguments of a checked message; a flag reads as 1 (true) or 0 (false).
double numberArgument(const ofxOscMessage& message, int index);
std::string stringArgument(const ofxOscMessage& message, int index);
