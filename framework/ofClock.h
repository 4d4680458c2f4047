#pragma once

// The elapsed-time clock: milliseconds since it was last reset, from a monotonic
// source so that changes of the wall clock cannot make playback jump.
int ofGetElapsedTimeMillis();
void ofResetElapsedTimeCounter();

// Microseconds of a monotonic clock that is never reset; for measuring spans.
long long ofGetSystemTimeMicros();
