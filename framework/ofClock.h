#pragma once

// The elapsed-time clock: milliseconds since it was last reset. By default it reads a
// monotonic source, so that changes of the wall clock cannot make playback jump. A runner
// that renders without a display switches it to simulated time, which moves only when
// the runner advances it by one frame period, so that what is drawn does not depend on
// the machine's speed.
int ofGetElapsedTimeMillis();
void ofResetElapsedTimeCounter();

// Microseconds of a monotonic clock that is never reset; for measuring spans. On
// simulated time it reads the simulated time too.
long long ofGetSystemTimeMicros();

// From now on the clock reads simulated time, starting at 0 and advancing by exactly
// 1 / framesPerSecond seconds at each ofAdvanceSimulatedClock().
void ofUseSimulatedClock(double framesPerSecond);
void ofAdvanceSimulatedClock();
