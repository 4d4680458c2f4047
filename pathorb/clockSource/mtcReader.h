#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "clockSource/sourceReading.h"

// MIDI time code assembled from its messages: quarter frames (F1 0n..7n, each a nibble
// of the timecode and its rate; eight of them span two frames) and full frames (the
// SysEx F0 7F dev 01 01 hh mm ss ff F7, a locate). A set of eight quarter frames in
// order (0 to 7 forward, 7 to 0 in reverse) is a reading at its last piece: piece k
// arrives k quarters of a frame after the start of the frame the set names, whichever
// way time runs. A full frame is a reading at its own frame, standing still unless
// quarter frames are running. Plain: runs on JACK's thread (or a test's).
class MtcReader {
public:
    // One MIDI message that came at atMicros on the steady clock; a reading when it
    // completes one.
    std::optional<SourceReading> take(const uint8_t* bytes, std::size_t size, int64_t atMicros);

private:
    std::optional<SourceReading> quarterFrame(uint8_t data, int64_t atMicros);
    std::optional<SourceReading> fullFrame(const uint8_t* bytes, std::size_t size, int64_t atMicros);

    uint8_t nibbles[8] = {};
    uint8_t received = 0;  // a bit a piece, since the set began in one direction
    int lastPiece = -1;
    bool reverse = false;
    std::optional<int64_t> lastSetMicros;
    double lastSpeed = 0.0;
};

// The rate an MTC rate code (0 to 3) names.
TimecodeRate mtcRate(int code);
