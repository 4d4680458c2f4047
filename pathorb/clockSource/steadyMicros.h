#pragma once

#include <chrono>
#include <cstdint>

// The steady clock readings are stamped with and their age measured on, the same on
// JACK's thread and the main thread.
inline int64_t steadyMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
