#pragma once

#include <optional>
#include <string>

// SMPTE timecode (hours, minutes, seconds, frames) and its frame rates: 24, 25 and 30
// frames a second, and 29.97 drop-frame, which counts 30 a second but leaves out frame
// numbers 0 and 1 at the start of every minute but each tenth, so that an hour of it is
// an hour of 30000/1001 frames a second to within a few milliseconds. A timecode names
// the start of its frame; seconds are real seconds from 00:00:00:00.

struct TimecodeRate {
    int framesPerSecond = 25;  // the frames counted a second: 30 for 29.97 drop-frame
    bool dropFrame = false;
    // Frames a second in real time: 30000/1001 for drop-frame.
    double realFramesPerSecond() const;
    bool operator==(const TimecodeRate& other) const {
        return framesPerSecond == other.framesPerSecond && dropFrame == other.dropFrame;
    }
};

struct Timecode {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    int frames = 0;
    bool operator==(const Timecode& other) const {
        return hours == other.hours && minutes == other.minutes && seconds == other.seconds && frames == other.frames;
    }
};

// The frame's count from 00:00:00:00 (drop-frame: the numbers left out not counted).
long long frameCountOf(const Timecode& timecode, const TimecodeRate& rate);
// The timecode of the frame counted so far from 00:00:00:00 (within a day).
Timecode timecodeOfFrameCount(long long count, const TimecodeRate& rate);
// Real seconds at the start of the frame.
double secondsOfTimecode(const Timecode& timecode, const TimecodeRate& rate);
// The frame showing at seconds (within a day; before 0: 00:00:00:00).
Timecode timecodeAtSeconds(double seconds, const TimecodeRate& rate);

// "HH:MM:SS:FF" (";" before the frames of a drop-frame timecode).
std::string timecodeText(const Timecode& timecode, const TimecodeRate& rate);
// "HH:MM:SS:FF" or "HH:MM:SS;FF" (or "." or "," before the frames), each field its
// range's; nothing when it is not one.
std::optional<Timecode> parseTimecode(const std::string& text);
// "24", "25", "29.97df", "30"; nothing for another word.
std::optional<TimecodeRate> parseTimecodeRate(const std::string& word);
std::string timecodeRateName(const TimecodeRate& rate);
