#pragma once

#include <mutex>
#include <optional>

#include "clockSource/sourceReading.h"

// The last reading, passed from JACK's process thread to the main thread. The lock is
// held only to copy a few numbers, by either side, so the process callback never waits
// longer than that copy; the main thread takes the newest reading once a frame.
class ReadingSnapshot {
public:
    void put(const SourceReading& reading) {
        const std::lock_guard<std::mutex> hold(lock);
        latest = reading;
    }
    std::optional<SourceReading> take() const {
        const std::lock_guard<std::mutex> hold(lock);
        return latest;
    }

private:
    mutable std::mutex lock;
    std::optional<SourceReading> latest;
};
