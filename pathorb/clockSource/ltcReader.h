#pragma once

#include <ltc.h>

#include <cstddef>
#include <cstdint>
#include <optional>

#include "clockSource/sourceReading.h"

// LTC decoded from audio with libltc: samples go in a period at a time, and each frame
// decoded is a reading. Its rate is told by the frame's length in samples (24, 25 or 30
// a second; 29.97 drop-frame by the frame's drop-frame flag), its direction by the
// decoder (a frame played in reverse), its speed by the length against the rate's. A
// jump either way is the next frame's timecode. Runs on JACK's thread (or a test's).
class LtcReader {
public:
    explicit LtcReader(double sampleRate);
    ~LtcReader();
    LtcReader(const LtcReader&) = delete;
    LtcReader& operator=(const LtcReader&) = delete;

    // Samples (-1..1) of one period, the last of which sounded at endMicros on the
    // steady clock: the newest reading decoded from them, if any.
    std::optional<SourceReading> write(const float* samples, std::size_t count, int64_t endMicros);

private:
    LTCDecoder* decoder;
    double sampleRate;
    ltc_off_t written = 0;  // samples so far: the position of the next one
};

// The rate of a frame samplesPerFrame long at sampleRate, whose frame number is
// highestFrame (a rate counts more frames than that) and whose drop-frame flag is
// dropFrame.
TimecodeRate ltcRateOf(double samplesPerFrame, double sampleRate, int frameNumber, bool dropFrame);
// The reading of a frame of timecode, samplesPerFrame long, that ended samplesAfter
// samples before endMicros: forward, a frame ends where the next begins; in reverse,
// where its own began.
SourceReading ltcFrameReading(const Timecode& timecode, const TimecodeRate& rate, bool reverse, double samplesPerFrame,
                              double sampleRate, double samplesAfter, int64_t endMicros);
