#include "ofClock.h"

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point& clockStart() {
    static Clock::time_point start = Clock::now();
    return start;
}

}  // namespace

int ofGetElapsedTimeMillis() {
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - clockStart());
    return static_cast<int>(elapsed.count());
}

void ofResetElapsedTimeCounter() { clockStart() = Clock::now(); }

long long ofGetSystemTimeMicros() {
    const auto sinceEpoch = Clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch).count();
}
