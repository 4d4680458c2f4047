#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "clockSource/clockSettings.h"
#include "clockSource/clockSource.h"
#include "clockSource/freeWheel.h"
#include "player/outsideClockHooks.h"

// The session's part for an outside clock: the source chosen, and what the main thread
// knows of it. Only "transport" (the default) leaves the player as it always was.
//
// choose starts a source and lets the one before go only once the new one runs: a
// source that cannot start leaves everything as it was. A source whose server goes away
// is let go at the next frame: it is then "lost" with the reason, and the player runs on
// its own clock from where the source left it.
class ClockFollow {
public:
    // "" once kind is followed, else why not. LTC and MTC are read from port, if given
    // (this time only), else from --clock-port's, if any.
    std::string choose(ClockSourceKind kind, const std::string& port);
    ClockSourceKind kind() const { return followed; }
    bool following() const { return source != nullptr; }

    // The clock where the source puts it now, or nothing (no source, or lost: the
    // player's own clock runs). Lets a source whose server went away go.
    std::optional<OutsideClockReading> reading();
    // Asks the source to roll or stop (play and pause while following JACK's transport);
    // false when there is none that takes it.
    bool roll(bool rolling);
    // The state now (lost without a source), as status and pushes name it.
    FollowState state();
    // Why the source was lost when it went away; empty otherwise.
    const std::string& lostReason() const { return goneReason; }
    // The timecode the clock was last set from ("" before any), at the source's rate.
    std::string lastTimecode() const;
    std::string offsetText() const;

    ClockSettings settings;
    // The state subscribers were last told of ("" before any).
    std::string pushedState;

private:
    std::optional<FollowedClock> followedNow();
    void letGoIfGone();

    ClockSourceKind followed = ClockSourceKind::transport;
    std::unique_ptr<ClockSource> source;
    std::optional<SourceReading> last;
    // The reading the clock was last set from.
    std::optional<SourceReading> applied;
    std::string goneReason;
};

// The hooks the transport follows the source through.
OutsideClockHooks outsideClockHooks(ClockFollow& follow);
