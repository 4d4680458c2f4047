/*
 * Lets OSC commands and command-line options choose and tune the clock the player follows, and
 * reports that clock's state. Options only fill in ClockSettings; startLaunchClock later acts on
 * the chosen kind, while the source command calls ClockFollow::choose directly. Both routes share
 * the same range checks for delay and free-wheel time. Status pairs, pushes to subscribers and the
 * overlay line are read from ClockFollow, and stay silent while the kind is transport.
 */
#include "clockSource/clockCommands.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "player/namespaceWords.h"
#include "player/playerState.h"
#include "player/subscriptions.h"

namespace {

// A delay beyond a minute is no machine's.
constexpr double kLongestDelayMillis = 60000.0;
constexpr double kLongestFreeWheelSeconds = 3600.0;

std::string notATimecode(const std::string& text) { return "\"" + text + "\" is not a timecode HH:MM:SS:FF"; }

// Returns the refusal, or an empty string once the value is stored; a refused value leaves the
// settings untouched. The negated comparison also refuses NaN, which a plain "greater than" test
// would let through. Negative delays down to -60000 are accepted.
std::string takeDelay(double millis, ClockSettings& settings) {
    if (!(std::fabs(millis) <= kLongestDelayMillis)) return "the delay must lie within a minute";
    settings.delayMillis = millis;
    return {};
}

std::string takeFreeWheel(double seconds, ClockSettings& settings) {
    if (!(seconds >= 0 && seconds <= kLongestFreeWheelSeconds)) {
        return "the free-wheel time must lie from 0 to 3600 seconds";
    }
    settings.freeWheelSeconds = seconds;
    return {};
}

// Accepts text only if strtod uses it to the end: "12ms" stops at the m and is refused, and
// "1e999" overflows to infinity and is refused. Empty text needs its own test, since strtod would
// leave end on the terminator and give 0.
std::string takeNumber(const std::string& text, double& number) {
    char* end = nullptr;
    number = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(number)) return "\"" + text + "\" is not a number";
    return {};
}

// The word is checked before follow is touched. A missing second argument becomes an empty port,
// and a non-empty answer from choose is the reason it refused.
CommandOutcome chooseSource(PlayerCall& call, ClockFollow& follow) {
    const std::string word = stringArgument(call.message, 0);
    const std::optional<ClockSourceKind> kind = parseClockSource(word);
    if (!kind) return CommandOutcome::fail(std::string("the source must be one of ") + clockSourceWords());
    const std::string port = call.message.getNumArgs() > 1 ? stringArgument(call.message, 1) : std::string();
    const std::string refused = follow.choose(*kind, port);
    if (!refused.empty()) return CommandOutcome::fail(refused);
    return CommandOutcome::done({std::string(clockSourceName(*kind))});
}

CommandOutcome setOffset(PlayerCall& call, ClockFollow& follow) {
    const std::string text = stringArgument(call.message, 0);
    const std::optional<Timecode> offset = parseTimecode(text);
    if (!offset) return CommandOutcome::fail(notATimecode(text));
    // Assigned only after parsing succeeded, so a bad timecode keeps the old offset.
    follow.settings.offset = *offset;
    return CommandOutcome::done({follow.offsetText()});
}

CommandOutcome setDelay(PlayerCall& call, ClockFollow& follow) {
    const std::string refused = takeDelay(numberArgument(call.message, 0), follow.settings);
    if (!refused.empty()) return CommandOutcome::fail(refused);
    // Answers with the value now stored, narrowed to float for the reply.
    return CommandOutcome::done({static_cast<float>(follow.settings.delayMillis)});
}

CommandOutcome setFreeWheel(PlayerCall& call, ClockFollow& follow) {
    const std::string refused = takeFreeWheel(numberArgument(call.message, 0), follow.settings);
    if (!refused.empty()) return CommandOutcome::fail(refused);
    return CommandOutcome::done({static_cast<float>(follow.settings.freeWheelSeconds)});
}

}  // namespace

// The handlers hold follow by reference, so it must outlive the table.
void addClockCommands(CommandTable& table, ClockFollow& follow) {
    // A source takes the playhead: it waits for a load as the transport's commands do.
    table.add({"/pathorb/clock/source", "s[s]",
               std::string("follow the clock of ") + clockSourceWords() + " (ltc, mtc: read from port, if given)",
               [&follow](PlayerCall& call) { return chooseSource(call, follow); }});
    // This handler and the next two only write a setting and reply, and they are marked
    // answerAtOnce; the source command above is not.
    table.add({"/pathorb/clock/offset", "s", "the timecode that is the clock's 0 (HH:MM:SS:FF)",
               [&follow](PlayerCall& call) { return setOffset(call, follow); }, DuringLoads::answerAtOnce});
    table.add({"/pathorb/clock/delay", "n", "this machine's delay behind the source, in milliseconds",
               [&follow](PlayerCall& call) { return setDelay(call, follow); }, DuringLoads::answerAtOnce});
    table.add({"/pathorb/clock/free-wheel", "n", "seconds a lost source's clock runs on before it holds",
               [&follow](PlayerCall& call) { return setFreeWheel(call, follow); }, DuringLoads::answerAtOnce});
}

void addClockStatus(std::vector<StatusSource>& sources, ClockFollow& follow) {
    // The kind is read at each status request, so the pairs appear or vanish as the source
    // changes.
    sources.push_back([&follow](const PlayerContext&, StatusPairs& pairs) {
        // The player's own clock says nothing of itself, as before there were others.
        if (follow.kind() == ClockSourceKind::transport) return;
        pairs.emplace_back("clock-source", std::string(clockSourceName(follow.kind())));
        pairs.emplace_back("clock-state", std::string(followStateName(follow.state())));
        pairs.emplace_back("clock-timecode", follow.lastTimecode());
        pairs.emplace_back("clock-offset", follow.offsetText());
    });
}

// Each handler returns an empty string to accept its value, or the text of what is wrong. The
// settings are held by reference and must outlive the table.
void addClockOptions(OptionTable& table, ClockSettings& settings) {
    table.add({"--clock-source", "WORD",
               std::string("follow the clock of ") + clockSourceWords() + " from the start (default transport)",
               [&settings](const std::string& value) {
                   const std::optional<ClockSourceKind> kind = parseClockSource(value);
                   if (!kind) return "\"" + value + "\" is not one of " + clockSourceWords();
                   settings.kind = *kind;
                   // Spelled out because the lambda's return type is deduced and must match the
                   // std::string returned above; a bare {} would not compile.
                   return std::string();
               }});
    table.add({"--jack-server", "NAME", "join the JACK server NAME (default: JACK_DEFAULT_SERVER, else \"default\")",
               [&settings](const std::string& value) {
                   if (value.empty()) return std::string("the JACK server's name is empty");
                   settings.jackServer = value;
                   return std::string();
               }});
    table.add(
        {"--clock-port", "PORT", "read LTC or MTC from the JACK port PORT", [&settings](const std::string& value) {
             settings.port = value;
             return std::string();
         }});
    table.add({"--clock-offset", "TIMECODE", "the timecode that is the clock's 0 (default 00:00:00:00)",
               [&settings](const std::string& value) {
                   const std::optional<Timecode> offset = parseTimecode(value);
                   if (!offset) return notATimecode(value);
                   settings.offset = *offset;
                   return std::string();
               }});
    table.add({"--clock-delay", "MS", "this machine's delay behind the clock source, in milliseconds (default 0)",
               [&settings](const std::string& value) {
                   double millis = 0.0;
                   const std::string wrong = takeNumber(value, millis);
                   // The range is checked only when the text was a number; otherwise millis is not
                   // meant for use.
                   return wrong.empty() ? takeDelay(millis, settings) : wrong;
               }});
    table.add({"--clock-free-wheel", "SECONDS",
               "run on for SECONDS when the clock source's signal is lost, then hold (default 1)",
               [&settings](const std::string& value) {
                   double seconds = 0.0;
                   const std::string wrong = takeNumber(value, seconds);
                   return wrong.empty() ? takeFreeWheel(seconds, settings) : wrong;
               }});
}

bool startLaunchClock(ClockFollow& follow) {
    if (follow.settings.kind == ClockSourceKind::transport) return true;
    // The port is passed empty, as chooseSource does for a command that names none.
    const std::string refused = follow.choose(follow.settings.kind, {});
    if (refused.empty()) return true;
    std::fprintf(stderr, "pathorb: cannot follow the clock of %s: %s\n", clockSourceName(follow.settings.kind),
                 refused.c_str());
    return false;
}

void publishClockChanges(ClockFollow& follow, PlayerContext& context) {
    if (follow.kind() == ClockSourceKind::transport) {
        // Forgetting the last state makes the next followed source push its first state, even if
        // it equals the one pushed before the return to transport.
        follow.pushedState.clear();
        return;
    }
    const std::string state = followStateName(follow.state());
    // Meant to be called repeatedly: only a change of state is pushed, so a new lostReason under
    // the same state sends nothing.
    if (state == follow.pushedState) return;
    follow.pushedState = state;
    std::vector<ReplyValue> values{state};
    if (!follow.lostReason().empty()) values.emplace_back(follow.lostReason());
    pushToSubscribers(context.replies, context.player.subscribers, makeReply(kClockStatePushAddress, values));
}

// An empty string means there is no line to show; dashes stand in while no timecode is known.
std::string clockOverlayLine(ClockFollow& follow) {
    if (follow.kind() == ClockSourceKind::transport) return {};
    const std::string timecode = follow.lastTimecode();
    return std::string(clockSourceName(follow.kind())) + " clock " + followStateName(follow.state()) + "   " +
           (timecode.empty() ? "--:--:--:--" : timecode);
}
