// What reaches the outside clock from other programs: MIDI messages on pathorb's MTC
// input (any JACK client may connect to it) and timecode text in /pathorb/clock/offset.
// The input is a run of messages, each a length byte (1 to 16) and its bytes, read in
// turn by one MTC reader; and, whole, a timecode's text. A reading must be a place in
// real time at a speed the reader gives (-1, 0 or 1); a timecode parsed must read back
// from its own text as the same.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "clockSource/mtcReader.h"
#include "clockSource/timecode.h"

namespace {

constexpr std::size_t kLongestMessage = 16;

void checkReading(const SourceReading& reading) {
    const bool speedKnown = reading.speed == -1.0 || reading.speed == 0.0 || reading.speed == 1.0;
    if (!std::isfinite(reading.seconds) || reading.seconds < 0 || !speedKnown || !reading.timecode) {
        std::fprintf(stderr, "timecode_fuzzer: reading at %g s, speed %g\n", reading.seconds, reading.speed);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    MtcReader reader;
    std::size_t at = 0;
    int64_t micros = 0;
    while (at < size) {
        const std::size_t length = 1 + data[at] % kLongestMessage;
        ++at;
        const std::size_t available = std::min(length, size - at);
        micros += 10000;
        if (const auto reading = reader.take(data + at, available, micros)) checkReading(*reading);
        at += available;
    }
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (const auto timecode = parseTimecode(text)) {
        for (const TimecodeRate rate : {TimecodeRate{25, false}, TimecodeRate{30, true}}) {
            const auto again = parseTimecode(timecodeText(*timecode, rate));
            if (!again || !(*again == *timecode)) {
                std::fprintf(stderr, "timecode_fuzzer: \"%s\" does not read back\n", text.c_str());
                std::abort();
            }
        }
    }
    return 0;
}
