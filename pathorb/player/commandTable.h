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
// as "n" takes it or true or false (read as 1 and 0); "B" a blob (OSC's b: bytes). So "s[n]" takes a string and an
// optional number. A "*" last takes any count (none too) of further numbers, each as "n"
// takes it: "n*" takes one number or more (bulk rows in one message, which the datagram
// bounds); its accepted type tags end in "*" (",i*" and so on). The dispatcher checks a message against the signature
// before the handler runs, so a handler reads its arguments without further checks (numberArgument, stringArgument);
// arguments of any other type, and a message whose arguments could not be read, are refused there.
//
// Each entry also declares whether it waits for a load in progress. A command whose
// meaning depends on the table being loaded (a seek, a transport command, a load, a
// snapshot of what the table shows) waits: it is held with every other such message and
// applied after the load, in the order of arrival. Any other command (ping, status, a
// view setting, the rate) is handled at once, so that a peer can follow the load.
//
// A handler returns its outcome, and the dispatcher alone sends what it says: done (with
// values for the done reply, after any messages of its own, as /pathorb/namespace's
// entries), fail (with a reason, having changed nothing), reply (messages of its own
// and no done, as status and pong), or pending: the reply follows later, when the work
// the command started (a load, a snapshot) is through, from the Completion the handler
// took with defer().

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

// The reply a command owes its sender once deferred work is through: done or fail, once,
// through the same sink and with the same command word as an answer at once.
class Completion {
public:
    Completion(PlayerReplies& replies, ReplyTarget sender, std::string word)
        : replies(&replies), sender(std::move(sender)), word(std::move(word)) {}
    void done(const std::vector<ReplyValue>& values = {}) const;
    void fail(const std::string& reason) const;
    const ReplyTarget& target() const { return sender; }

private:
    PlayerReplies* replies;
    ReplyTarget sender;
    std::string word;
};

struct PlayerCall {
    PlayerContext& context;
    const ofxOscMessage& message;
    ReplyTarget sender;

    // The reply, for a handler that answers later (and returns CommandOutcome::pending()).
    Completion defer() const;
};

struct CommandOutcome {
    enum class Kind { done, fail, reply, pending };
    Kind kind = Kind::done;
    std::vector<ReplyValue> values;       // done
    std::string reason;                   // fail
    std::vector<ofxOscMessage> messages;  // done (before it) and reply

    static CommandOutcome done(std::vector<ReplyValue> values = {}, std::vector<ofxOscMessage> before = {}) {
        return {Kind::done, std::move(values), {}, std::move(before)};
    }
    static CommandOutcome fail(std::string reason) { return {Kind::fail, {}, std::move(reason), {}}; }
    static CommandOutcome reply(ofxOscMessage message) { return {Kind::reply, {}, {}, {std::move(message)}}; }
    static CommandOutcome pending() { return {Kind::pending, {}, {}, {}}; }
};

using CommandHandler = std::function<CommandOutcome(PlayerCall&)>;

// What a command does while a load runs (see above).
// waitWhenNamingMainPath: a per-path command waits when its first argument names the main
// path (kMainPathId), as the main path's own command does, and is answered at once else.
enum class DuringLoads { wait, answerAtOnce, waitWhenNamingMainPath };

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
