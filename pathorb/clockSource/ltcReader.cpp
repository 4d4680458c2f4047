/*
 * Decodes LTC audio into readings of position, speed and time. Each write feeds one block to
 * libltc, drains the frames it completed and returns the newest. Frame positions are counted in
 * samples since the reader was made, so blocks must arrive in order; a frame's distance from the
 * block's end is what dates its reading.
 */
#include "clockSource/ltcReader.h"

#include <cmath>
#include <vector>

namespace {

constexpr double kMicrosPerSecond = 1e6;
// Frames the decoder may hold between two periods: a period is at most a few frames.
constexpr int kDecoderQueue = 32;
constexpr double kFirstGuessFramesPerSecond = 25.0;

Timecode timecodeOf(LTCFrame& frame) {
    SMPTETimecode smpte{};
    ltc_frame_to_time(&smpte, &frame, 0);
    return {smpte.hours, smpte.mins, smpte.secs, smpte.frame};
}

}  // namespace

TimecodeRate ltcRateOf(double samplesPerFrame, double sampleRate, int frameNumber, bool dropFrame) {
    if (dropFrame) return {30, true};
    const double measured = samplesPerFrame > 0 ? sampleRate / samplesPerFrame : kFirstGuessFramesPerSecond;
    TimecodeRate nearest{30, false};
    for (const int framesPerSecond : {24, 25, 30}) {
        // A frame number rules out rates too slow to contain it: number 24 excludes 24, and 25 or
        // more leaves 30 even when the measured pace is nearer 25.
        if (framesPerSecond <= frameNumber) continue;
        if (std::fabs(framesPerSecond - measured) < std::fabs(nearest.framesPerSecond - measured)) {
            nearest.framesPerSecond = framesPerSecond;
        }
    }
    return nearest;
}

SourceReading ltcFrameReading(const Timecode& timecode, const TimecodeRate& rate, bool reverse, double samplesPerFrame,
                              double sampleRate, double samplesAfter, int64_t endMicros) {
    const double frameSeconds = 1.0 / rate.realFramesPerSecond();
    const double nominalSamples = sampleRate * frameSeconds;
    SourceReading reading;
    reading.timecode = timecode;
    reading.rate = rate;
    // Shorter frames than nominal mean a faster tape: at 25 frames a second and 48000 Hz, 1920
    // samples are nominal, so a length of 960 gives speed 2.
    const double pace = samplesPerFrame > 0 ? nominalSamples / samplesPerFrame : 1.0;
    reading.speed = reverse ? -pace : pace;
    // The reading describes the moment the frame ended: played forward that is one frame past its
    // timecode, in reverse it is the frame's own start.
    reading.seconds = secondsOfTimecode(timecode, rate) + (reverse ? 0.0 : frameSeconds);
    // For example, 480 samples after the frame at 48000 Hz put the reading 10 ms before endMicros.
    reading.atMicros = endMicros - static_cast<int64_t>(std::llround(samplesAfter / sampleRate * kMicrosPerSecond));
    return reading;
}

LtcReader::LtcReader(double sampleRate)
    : decoder(ltc_decoder_create(static_cast<int>(sampleRate / kFirstGuessFramesPerSecond), kDecoderQueue)),
      sampleRate(sampleRate) {}

LtcReader::~LtcReader() { ltc_decoder_free(decoder); }

std::optional<SourceReading> LtcReader::write(const float* samples, std::size_t count, int64_t endMicros) {
    // libltc reads the samples but takes them as its own to write.
    ltc_decoder_write_float(decoder, const_cast<float*>(samples), count, written);
    // Advanced after the write, since libltc is given the position of the block's first sample.
    written += static_cast<ltc_off_t>(count);
    std::optional<SourceReading> newest;
    LTCFrameExt frame{};
    while (ltc_decoder_read(decoder, &frame) > 0) {
        const Timecode timecode = timecodeOf(frame.ltc);
        // Both offsets belong to the frame, hence the added one.
        const double length = static_cast<double>(frame.off_end - frame.off_start + 1);
        const TimecodeRate rate = ltcRateOf(length, sampleRate, timecode.frames, frame.ltc.dfbit != 0);
        // The last sample written has index written - 1, so a frame ending exactly there has none
        // after it.
        const double after = static_cast<double>(written - 1 - frame.off_end);
        newest = ltcFrameReading(timecode, rate, frame.reverse != 0, length, sampleRate, after, endMicros);
    }
    return newest;
}
