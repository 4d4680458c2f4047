#pragma once

#include <cstdint>
#include <optional>

#include "clockSource/timecode.h"

// What a source last read, as its thread hands it to the main thread: the source's own
// seconds (a timecode's, or JACK's frame over its sample rate) at a moment of the
// steady clock, how fast and which way they run there (1 forward at real time, -1 in
// reverse, 0 stopped), and the timecode read, if the source reads one.
struct SourceReading {
    double seconds = 0.0;
    int64_t atMicros = 0;
    double speed = 0.0;
    std::optional<Timecode> timecode;
    TimecodeRate rate;
};
