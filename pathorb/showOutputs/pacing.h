#pragma once

#include <cstdint>

// The next time a thing sent every period is due after the one due at due: a period
// on, so that the rate holds on average over frames that come at other times, or a
// period from now when the frames fell behind by more than one.
inline int64_t nextDue(int64_t due, int64_t period, int64_t now) {
    due += period;
    return due <= now ? now + period : due;
}
