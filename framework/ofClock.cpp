/*
 * Keeps one shared state from which both readings come, taken from the steady clock or from a
 * count of frames. Once ofUseSimulatedClock has run, only ofAdvanceSimulatedClock moves time. A
 * reset shifts the elapsed reading and leaves the system one alone.
 */
#include "ofClock.h"

#include <chrono>
#include <cmath>
#include <cstdint>

namespace {

using Clock = std::chrono::steady_clock;

struct ClockState {
    Clock::time_point start = Clock::now();
    bool simulated = false;
    double framesPerSecond = 0.0;
    // Simulated time is counted in frames, so that it never accumulates rounding.
    int64_t frames = 0;
    int64_t framesAtReset = 0;
};

ClockState& elapsedClock() {
    // Built on first use, so without a reset real elapsed time runs from the first call into the
    // clock.
    static ClockState state;
    return state;
}

}  // namespace

int ofGetElapsedTimeMillis() {
    const ClockState& state = elapsedClock();
    if (state.simulated) {
        const double frames = static_cast<double>(state.frames - state.framesAtReset);
        // At 30 frames a second, 1, 2 and 3 frames read 33, 66 and 100 ms.
        return static_cast<int>(std::floor(frames * 1000.0 / state.framesPerSecond));
    }
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - state.start);
    return static_cast<int>(elapsed.count());
}

void ofResetElapsedTimeCounter() {
    ClockState& state = elapsedClock();
    state.start = Clock::now();
    state.framesAtReset = state.frames;
}

void ofUseSimulatedClock(double framesPerSecond) {
    ClockState& state = elapsedClock();
    state.simulated = true;
    // Must be above zero, since both readings divide by it.
    state.framesPerSecond = framesPerSecond;
    state.frames = 0;
    state.framesAtReset = 0;
}

void ofAdvanceSimulatedClock() { ++elapsedClock().frames; }

long long ofGetSystemTimeMicros() {
    const ClockState& state = elapsedClock();
    if (state.simulated)
        return static_cast<long long>(std::floor(static_cast<double>(state.frames) * 1e6 / state.framesPerSecond));
    const auto sinceEpoch = Clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch).count();
}
