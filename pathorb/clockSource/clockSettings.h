#pragma once

#include <string>

#include "clockSource/clockSourceKind.h"
#include "clockSource/timecode.h"

// How the clock follows an outside source, from the command line and the messages.
// The source's seconds become the clock's: source - offset + delay x speed, so that the
// offset's timecode is the clock's 0 and a machine whose signal comes late by the delay
// (its audio path, its network) shows where the source is now.
struct ClockSettings {
    ClockSourceKind kind = ClockSourceKind::transport;  // asked at start (--clock-source)
    std::string jackServer;                             // --jack-server; empty: JACK's own rule
    std::string port;                                   // the JACK port LTC or MTC is read from
    Timecode offset;
    double delayMillis = 0.0;
    double freeWheelSeconds = 1.0;
};

// The clock's seconds for a source at sourceSeconds running at speed, whose timecode
// counts at rate (the offset's frames are counted at it).
double clockSecondsOf(const ClockSettings& settings, double sourceSeconds, double speed, const TimecodeRate& rate);
