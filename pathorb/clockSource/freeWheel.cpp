/*
 * Judges a followed source from the age of its last reading, extrapolating its position at the
 * reading's speed. It keeps no state, so the same reading and time give the same answer.
 */
#include "clockSource/freeWheel.h"

#include <algorithm>

namespace {

constexpr double kMicrosPerSecond = 1e6;

}  // namespace

const char* followStateName(FollowState state) {
    switch (state) {
        case FollowState::locked:
            return "locked";
        case FollowState::freeWheel:
            return "free-wheel";
        case FollowState::lost:
            return "lost";
    }
    return "lost";
}

std::optional<FollowedClock> followAt(const std::optional<SourceReading>& last, int64_t nowMicros,
                                      const FollowLimits& limits) {
    if (!last) return std::nullopt;
    // A reading stamped a little after now (the threads' clocks read apart) is now's.
    const double age = std::max(0.0, static_cast<double>(nowMicros - last->atMicros) / kMicrosPerSecond);
    FollowedClock clock;
    if (age <= limits.lockedSeconds) {
        clock.state = FollowState::locked;
        clock.speed = last->speed;
        clock.seconds = last->seconds + age * last->speed;
        return clock;
    }
    // Capping the age fixes where a lost clock holds. With limits 0.1 and 1.0, a reading of 10 s
    // at speed 1 gives 10.5 at age 0.5, and 11.1 from age 1.1 on.
    const double wheeled = std::min(age, limits.lockedSeconds + limits.freeWheelSeconds);
    clock.seconds = last->seconds + wheeled * last->speed;
    // A stopped source has nothing to run on with, so it goes from locked straight to lost.
    const bool wheeling = age < limits.lockedSeconds + limits.freeWheelSeconds && last->speed != 0.0;
    clock.state = wheeling ? FollowState::freeWheel : FollowState::lost;
    clock.speed = wheeling ? last->speed : 0.0;
    return clock;
}
