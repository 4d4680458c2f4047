/*
 * Maps a source's time onto the clock's by offset and delay.
 */
#include "clockSource/clockSettings.h"

namespace {

constexpr double kSecondsPerMilli = 1e-3;

}  // namespace

double clockSecondsOf(const ClockSettings& settings, double sourceSeconds, double speed, const TimecodeRate& rate) {
    // With an offset worth 3600 s and a 40 ms delay, source second 3610 becomes 10.04 at speed 1,
    // and 10 when stopped.
    return sourceSeconds - secondsOfTimecode(settings.offset, rate) + settings.delayMillis * kSecondsPerMilli * speed;
}
