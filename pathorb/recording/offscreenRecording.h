#pragma once

#include <string>

#include "geometry.h"
#include "ofBaseApp.h"

// `pathorb --record OUT --frames N [--frame-rate R] [--size WxH]`: the application runs
// off screen (no display needed) on simulated time, 1 / R seconds a frame, and its
// frames go to OUT. The first frame recorded is the first one a window would show (the
// framework erases the frames before it), so frame k of the recording is the picture
// that frame number k + 3 shows in a window of the same size.
struct RecordSettings {
    std::string out;  // empty: not recording
    int frames = 0;   // 0: not given
    double framesPerSecond = 30.0;
    int width = kWindowWidth;
    int height = kWindowHeight;
    // Which of --frames, --frame-rate, --size were given (they mean nothing alone).
    bool framingGiven = false;

    bool requested() const { return !out.empty() || framingGiven; }
};

// The program's settings, filled by the command line (addRecordingOptions).
extern RecordSettings recordSettings;

// The options --record, --frames, --frame-rate and --size, into settings.
class OptionTable;
void addRecordingOptions(OptionTable& table, RecordSettings& settings);

// Why the options given cannot make a recording ("" when they can): --frames without
// --record, --record without --frames.
std::string recordSettingsProblem(const RecordSettings& settings);

// Values of the options, from their text; false when the text is not one.
bool parseFrameCount(const std::string& text, int& frames);             // 1 to 1000000
bool parseFrameRate(const std::string& text, double& framesPerSecond);  // above 0, at most 1000
bool parseFrameSize(const std::string& text, int& width, int& height);  // WxH, 16 to 8192 each

// Checks OUT, renders and writes the frames; takes ownership of app. Returns the exit
// status: 0, or 1 after a line on standard error (OUT refused before anything is drawn,
// no off-screen context, a write that failed).
int recordOffscreen(const RecordSettings& settings, ofBaseApp* app);
