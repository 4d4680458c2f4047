#pragma once

#include <cstdint>
#include <optional>

#include "clockSource/sourceReading.h"

// How a followed source stands at a moment, from its last reading alone (plain, for any
// source): "locked" while readings come (each no older than the source's own gap, a few
// frames of timecode or a JACK period or two); then "free-wheel": the clock runs on from
// the last reading at its last speed, for freeWheelSeconds; then "lost": the clock holds
// where free-wheeling left it, stopped. A source that reads again is locked at once, at
// the place it says.
enum class FollowState { locked, freeWheel, lost };

const char* followStateName(FollowState state);

struct FollowLimits {
    double lockedSeconds = 0.1;     // a reading at most this old keeps the lock
    double freeWheelSeconds = 1.0;  // then the clock runs on for this long
};

struct FollowedClock {
    FollowState state = FollowState::lost;
    double seconds = 0.0;  // the source's seconds now
    double speed = 0.0;    // and how fast they run: 0 held
};

// Nothing before any reading.
std::optional<FollowedClock> followAt(const std::optional<SourceReading>& last, int64_t nowMicros,
                                      const FollowLimits& limits);
