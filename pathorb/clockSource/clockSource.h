#pragma once

#include <optional>
#include <string>

#include "clockSource/sourceReading.h"

// A started outside source of the clock: it reads on a thread of its own (JACK's) and
// gives the main thread its last reading. A source whose server went away is gone: it
// reads no more, and the main thread lets it go.
class ClockSource {
public:
    virtual ~ClockSource() = default;
    virtual std::optional<SourceReading> latest() const = 0;
    virtual bool gone() const = 0;
    // How long a reading stays fresh: readings come at least this often while locked.
    virtual double lockedSeconds() const = 0;
    // Asks the source itself to roll or stop; false when it cannot be driven (timecode
    // is only read).
    virtual bool roll(bool) { return false; }
};
