/*
 * Holds one outside source and turns its last reading into the clock's time at the moment of
 * asking. Both reading and state go through followedNow, which first drops a source whose server
 * went away, then takes the newest reading and lets followAt judge it by age. The hooks capture
 * the ClockFollow by reference, so it must outlive them.
 */
#include "clockSource/clockFollow.h"

#include "clockSource/jackClient.h"
#include "clockSource/sourceStart.h"
#include "clockSource/steadyMicros.h"

std::string ClockFollow::choose(ClockSourceKind kind, const std::string& port) {
    if (kind == ClockSourceKind::transport) {
        source.reset();
        followed = kind;
        last.reset();
        applied.reset();
        goneReason.clear();
        return {};
    }
    ClockSettings asked = settings;
    if (!port.empty()) asked.port = port;
    auto started = startSource(kind, asked);
    if (auto* reason = std::get_if<std::string>(&started)) return *reason;
    source = std::move(std::get<std::unique_ptr<ClockSource>>(started));
    followed = kind;
    // Overwrites the previous source's reading even when the new one has none yet, so the clock
    // cannot run on from a position of the old source.
    last = source->latest();
    applied.reset();
    goneReason.clear();
    return {};
}

void ClockFollow::letGoIfGone() {
    if (!source || !source->gone()) return;
    // The members last, applied and followed stay as they are: lastTimecode still answers and kind
    // still names the choice, while following turns false.
    source.reset();
    goneReason = "the JACK server \"" + jackServerName(settings.jackServer) + "\" went away";
}

std::optional<FollowedClock> ClockFollow::followedNow() {
    letGoIfGone();
    if (!source) return std::nullopt;
    // An empty result keeps the older reading, whose growing age then takes the state through
    // free-wheel to lost.
    if (std::optional<SourceReading> reading = source->latest()) last = reading;
    FollowLimits limits;
    limits.lockedSeconds = source->lockedSeconds();
    limits.freeWheelSeconds = settings.freeWheelSeconds;
    // Readings are stamped on the steady clock, on JACK's thread and here alike.
    return followAt(last, steadyMicros(), limits);
}

std::optional<OutsideClockReading> ClockFollow::reading() {
    const std::optional<FollowedClock> clock = followedNow();
    if (!clock) return std::nullopt;
    applied = last;
    // A clock here implies that last is set, since followAt gives nothing without a reading.
    const TimecodeRate rate = last->rate;
    OutsideClockReading reading;
    reading.seconds = clockSecondsOf(settings, clock->seconds, clock->speed, rate);
    reading.rolling = clock->speed != 0.0;
    return reading;
}

bool ClockFollow::roll(bool rolling) {
    letGoIfGone();
    return source && source->roll(rolling);
}

FollowState ClockFollow::state() {
    const std::optional<FollowedClock> clock = followedNow();
    return clock ? clock->state : FollowState::lost;
}

std::string ClockFollow::lastTimecode() const {
    // The frame's reading, so that status tells the timecode the row was found from.
    const std::optional<SourceReading>& shown = applied ? applied : last;
    if (!shown) return {};
    // A reading without a timecode, as JACK's transport gives, has one worked out from its
    // seconds.
    const Timecode timecode = shown->timecode ? *shown->timecode : timecodeAtSeconds(shown->seconds, shown->rate);
    return timecodeText(timecode, shown->rate);
}

std::string ClockFollow::offsetText() const {
    return timecodeText(settings.offset, last ? last->rate : TimecodeRate{});
}

OutsideClockHooks outsideClockHooks(ClockFollow& follow) {
    OutsideClockHooks hooks;
    hooks.reading = [&follow](int64_t) { return follow.reading(); };
    hooks.following = [&follow] { return follow.following(); };
    hooks.roll = [&follow](bool rolling) { return follow.roll(rolling); };
    return hooks;
}
