#pragma once

#include <cstdint>
#include <functional>
#include <optional>

// An outside clock (JACK's transport, LTC, MTC) the transport follows in place of its
// own: each frame's playback step asks it where the one clock is and whether it rolls,
// and puts the clock there, the main row on it, and play or pause as it says. Nothing
// (no source chosen, or one lost) leaves the transport on its own clock from where it is.
// Until the program hands the hook in, it does nothing.
struct OutsideClockReading {
    double seconds = 0.0;  // the clock's, in seconds
    bool rolling = false;
};

struct OutsideClockHooks {
    std::function<std::optional<OutsideClockReading>(int64_t nowMicros)> reading;
    // Whether a source is followed now: the window then moves the playback while hidden,
    // as under the clocks of elapsed time.
    std::function<bool()> following;
    // Play and pause ask the source to roll or stop, where it can be driven (JACK's
    // transport): true when it took the request, the player then following it at its
    // next reading rather than playing or pausing on its own.
    std::function<bool(bool rolling)> roll;
};
