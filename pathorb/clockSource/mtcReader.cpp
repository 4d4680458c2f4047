/*
 * Turns single MIDI messages into readings. Quarter frames gather nibble by nibble until a whole
 * set in one direction is in, while a full frame is a reading by itself. The two share state: a
 * completed set leaves its time and speed for a later full frame to go by, and a full frame clears
 * the set being gathered.
 */
#include "clockSource/mtcReader.h"

namespace {

constexpr uint8_t kQuarterFrame = 0xF1;
constexpr uint8_t kSysExStart = 0xF0;
constexpr int kPieces = 8;
constexpr uint8_t kEveryPiece = 0xFF;
constexpr double kQuartersPerFrame = 4.0;
// Quarter frames running within this long keep a full frame moving at their speed.
constexpr int64_t kRunningMicros = 200000;
constexpr std::size_t kFullFrameSize = 10;

// Even pieces hold a field's low four bits, odd ones its high bits; the masks keep out the rest,
// such as the rate in piece 7. Minutes of 0xB and 0x2 give 11 + 32 = 43.
Timecode timecodeOfNibbles(const uint8_t (&nibbles)[8]) {
    Timecode timecode;
    timecode.frames = nibbles[0] | (nibbles[1] & 0x1) << 4;
    timecode.seconds = nibbles[2] | (nibbles[3] & 0x3) << 4;
    timecode.minutes = nibbles[4] | (nibbles[5] & 0x3) << 4;
    timecode.hours = nibbles[6] | (nibbles[7] & 0x1) << 4;
    return timecode;
}

}  // namespace

// Only the two low bits count, so callers may leave others above them.
TimecodeRate mtcRate(int code) {
    switch (code & 0x3) {
        case 0:
            return {24, false};
        case 1:
            return {25, false};
        case 2:
            return {30, true};
        default:
            return {30, false};
    }
}

std::optional<SourceReading> MtcReader::take(const uint8_t* bytes, std::size_t size, int64_t atMicros) {
    if (size == 2 && bytes[0] == kQuarterFrame) return quarterFrame(bytes[1], atMicros);
    if (size >= 1 && bytes[0] == kSysExStart) return fullFrame(bytes, size, atMicros);
    return std::nullopt;
}

std::optional<SourceReading> MtcReader::quarterFrame(uint8_t data, int64_t atMicros) {
    const int piece = (data >> 4) & 0x7;
    const bool next = lastPiece >= 0 && piece == (lastPiece + 1) % kPieces;
    // Adding kPieces - 1 steps back without going negative: before piece 0 comes 7.
    const bool previous = lastPiece >= 0 && piece == (lastPiece + kPieces - 1) % kPieces;
    // Out of order, or turned round: a set starts afresh from this piece.
    if (!(next && !reverse) && !(previous && reverse)) {
        received = 0;
        reverse = previous;
    }
    lastPiece = piece;
    const int firstOfSet = reverse ? kPieces - 1 : 0;
    if (piece == firstOfSet) received = 0;
    nibbles[piece] = data & 0xF;
    received |= static_cast<uint8_t>(1u << piece);
    const int lastOfSet = reverse ? 0 : kPieces - 1;
    // A set joined at piece 3 reaches piece 7 with received at 0xF8, so it gives no reading.
    if (piece != lastOfSet || received != kEveryPiece) return std::nullopt;
    received = 0;
    SourceReading reading;
    reading.timecode = timecodeOfNibbles(nibbles);
    reading.rate = mtcRate(nibbles[7] >> 1);
    reading.speed = reverse ? -1.0 : 1.0;
    // Forward, the set ends on piece 7, 1.75 frames in (70 ms at 25 a second); in reverse on piece
    // 0, at the frame's start.
    reading.seconds = secondsOfTimecode(*reading.timecode, reading.rate) +
                      piece / kQuartersPerFrame / reading.rate.realFramesPerSecond();
    reading.atMicros = atMicros;
    lastSetMicros = atMicros;
    lastSpeed = reading.speed;
    return reading;
}

std::optional<SourceReading> MtcReader::fullFrame(const uint8_t* bytes, std::size_t size, int64_t atMicros) {
    // F0 7F <device> 01 01 hh mm ss ff F7
    if (size != kFullFrameSize || bytes[1] != 0x7F || bytes[3] != 0x01 || bytes[4] != 0x01 || bytes[9] != 0xF7) {
        return std::nullopt;
    }
    SourceReading reading;
    reading.rate = mtcRate(bytes[5] >> 5);
    reading.timecode = Timecode{bytes[5] & 0x1F, bytes[6] & 0x3F, bytes[7] & 0x3F, bytes[8] & 0x1F};
    reading.seconds = secondsOfTimecode(*reading.timecode, reading.rate);
    const bool running = lastSetMicros && atMicros - *lastSetMicros <= kRunningMicros;
    reading.speed = running ? lastSpeed : 0.0;
    reading.atMicros = atMicros;
    // The quarter frames after a locate make a set of their own.
    received = 0;
    // With no last piece, the next quarter frame counts as forward until the one after it tells
    // otherwise.
    lastPiece = -1;
    return reading;
}
