/*
 * Converts between timecodes, frame counts, real seconds and text. The frame count is the middle
 * step between seconds and timecode, in both directions, and the drop-frame correction is made
 * only in the two functions that convert to and from it. Counts are split by the nominal rate and
 * seconds scaled by the real one, so the two must not be mixed. Parsing checks ranges; the
 * conversions take a timecode's fields as given.
 */
#include "clockSource/timecode.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr int kSecondsPerMinute = 60;
constexpr int kMinutesPerHour = 60;
constexpr int kHoursPerDay = 24;
// Drop-frame leaves out two frame numbers a minute but every tenth.
constexpr int kDroppedPerMinute = 2;
constexpr int kMinutesPerDropCycle = 10;

// The length of a minute that drops numbers: 30 * 60 - 2 = 1798 frames in drop-frame.
long long framesPerMinuteCounted(const TimecodeRate& rate) {
    return static_cast<long long>(rate.framesPerSecond) * kSecondsPerMinute - (rate.dropFrame ? kDroppedPerMinute : 0);
}

// The first of the ten minutes keeps all its numbers and the other nine drop two each: 18000 - 18
// = 17982 frames.
long long framesPerTenMinutes(const TimecodeRate& rate) {
    return static_cast<long long>(rate.framesPerSecond) * kSecondsPerMinute * kMinutesPerDropCycle -
           (rate.dropFrame ? kDroppedPerMinute * (kMinutesPerDropCycle - 1) : 0);
}

long long framesPerDay(const TimecodeRate& rate) {
    return framesPerTenMinutes(rate) * (kMinutesPerHour / kMinutesPerDropCycle) * kHoursPerDay;
}

// No rate is known here, so frames are held below 30, the highest count, whatever the rate in use.
bool fieldsInRange(const Timecode& timecode) {
    return timecode.hours >= 0 && timecode.hours < kHoursPerDay && timecode.minutes >= 0 &&
           timecode.minutes < kMinutesPerHour && timecode.seconds >= 0 && timecode.seconds < kSecondsPerMinute &&
           timecode.frames >= 0 && timecode.frames < 30;
}

}  // namespace

double TimecodeRate::realFramesPerSecond() const {
    return dropFrame ? framesPerSecond * 1000.0 / 1001.0 : static_cast<double>(framesPerSecond);
}

long long frameCountOf(const Timecode& timecode, const TimecodeRate& rate) {
    const long long minutes = static_cast<long long>(timecode.hours) * kMinutesPerHour + timecode.minutes;
    const long long nominal = (minutes * kSecondsPerMinute + timecode.seconds) * rate.framesPerSecond + timecode.frames;
    if (!rate.dropFrame) return nominal;
    // Each minute begun after the first has dropped two numbers, but for the tenths: 00:01:00;02
    // is 1802 - 2 = 1800, right after 00:00:59;29 at 1799.
    return nominal - kDroppedPerMinute * (minutes - minutes / kMinutesPerDropCycle);
}

Timecode timecodeOfFrameCount(long long count, const TimecodeRate& rate) {
    const long long day = framesPerDay(rate);
    count %= day;
    // The remainder keeps a negative count's sign: -1 has to wrap to the day's last frame.
    if (count < 0) count += day;
    if (rate.dropFrame) {
        // Put the numbers left out back in, to count as a plain 30 would.
        const long long tens = count / framesPerTenMinutes(rate);
        long long within = count % framesPerTenMinutes(rate);
        // The first minute of the ten is two frames longer, so it is taken off before dividing by
        // the shorter ones. Count 1800 leaves 0 within, skips 2 and becomes 1802, which reads
        // 00:01:00;02.
        const long long firstMinute = framesPerMinuteCounted(rate) + kDroppedPerMinute;
        long long skipped = kDroppedPerMinute * (kMinutesPerDropCycle - 1) * tens;
        if (within >= firstMinute) {
            within -= firstMinute;
            skipped += kDroppedPerMinute * (within / framesPerMinuteCounted(rate) + 1);
        }
        count += skipped;
    }
    Timecode timecode;
    timecode.frames = static_cast<int>(count % rate.framesPerSecond);
    const long long seconds = count / rate.framesPerSecond;
    timecode.seconds = static_cast<int>(seconds % kSecondsPerMinute);
    timecode.minutes = static_cast<int>(seconds / kSecondsPerMinute % kMinutesPerHour);
    timecode.hours = static_cast<int>(seconds / (kSecondsPerMinute * kMinutesPerHour));
    return timecode;
}

double secondsOfTimecode(const Timecode& timecode, const TimecodeRate& rate) {
    return static_cast<double>(frameCountOf(timecode, rate)) / rate.realFramesPerSecond();
}

Timecode timecodeAtSeconds(double seconds, const TimecodeRate& rate) {
    // Written as a negation so that NaN is caught too, along with 0 and less.
    if (!(seconds > 0)) return {};
    // A hair past each frame's start, so that a frame's own seconds give that frame.
    const double frames = std::floor(seconds * rate.realFramesPerSecond() + 1e-6);
    return timecodeOfFrameCount(static_cast<long long>(frames), rate);
}

std::string timecodeText(const Timecode& timecode, const TimecodeRate& rate) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d%c%02d", timecode.hours, timecode.minutes, timecode.seconds,
                  rate.dropFrame ? ';' : ':', timecode.frames);
    return text;
}

std::optional<Timecode> parseTimecode(const std::string& text) {
    Timecode timecode;
    char separator = 0;
    int consumed = 0;
    // %n is not counted among the five fields; it tells how much was read, so that trailing text
    // can be refused below.
    if (std::sscanf(text.c_str(), "%2d:%2d:%2d%c%2d%n", &timecode.hours, &timecode.minutes, &timecode.seconds,
                    &separator, &timecode.frames, &consumed) != 5) {
        return std::nullopt;
    }
    const bool knownSeparator = separator == ':' || separator == ';' || separator == '.' || separator == ',';
    if (!knownSeparator || static_cast<std::size_t>(consumed) != text.size() || !fieldsInRange(timecode)) {
        return std::nullopt;
    }
    return timecode;
}

std::optional<TimecodeRate> parseTimecodeRate(const std::string& word) {
    if (word == "24") return TimecodeRate{24, false};
    if (word == "25") return TimecodeRate{25, false};
    if (word == "29.97df") return TimecodeRate{30, true};
    if (word == "30") return TimecodeRate{30, false};
    return std::nullopt;
}

// Gives back the word parseTimecodeRate reads, for each rate it returns.
std::string timecodeRateName(const TimecodeRate& rate) {
    if (rate.dropFrame) return "29.97df";
    return std::to_string(rate.framesPerSecond);
}
