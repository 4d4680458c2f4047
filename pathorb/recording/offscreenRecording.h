#pragma once

#include <string>

#include "geometry.h"
#include "ofBaseApp.h"

// `pathorb --record OUT --frames N [--frame-rate R] [--size WxH] [--no-play]`: the
// application runs off screen (no display needed) on simulated time, 1 / R seconds a
// frame, and its frames go to OUT. The first frame recorded is the first one a window
// would show (the framework erases the frames before it), so frame k of the recording
// is the picture that frame number k + 3 shows in a window of the same size. A recording
// plays from its start, as with --play, unless --no-play keeps the waiting screen. It
// binds the command port only when --port or --listen asks for it, so that recordings
// run side by side. Commands it then gets cannot cut it short: it writes its N frames,
// or fails and leaves nothing of itself.
struct RecordSettings {
    std::string out;  // empty: not recording
    int frames = 0;   // 0: not given
    double framesPerSecond = 30.0;
    int width = kWindowWidth;
    int height = kWindowHeight;
    bool noPlay = false;
    // Which of --frames, --frame-rate, --size, --no-play were given (they mean nothing
    // alone).
    bool framingGiven = false;

    bool requested() const { return !out.empty() || framingGiven; }
};

// The options --record, --frames, --frame-rate, --size and --no-play, into settings.
class OptionTable;
void addRecordingOptions(OptionTable& table, RecordSettings& settings);

// Why the options given cannot make a recording ("" when they can): --frames without
// --record, --record without --frames, --no-play with --play (playGiven).
std::string recordSettingsProblem(const RecordSettings& settings, bool playGiven);

// Whether the program binds its command port: a window always does; a recording only
// when asked (--port or --listen, portAsked).
bool bindsCommandPort(const RecordSettings& settings, bool portAsked);

// The fastest GIF: its frame delays are hundredths of a second, and players show
// shorter delays than two hundredths as a tenth of a second.
constexpr double kFastestGifFrameRate = 50.0;

// Values of the options, from their text; false when the text is not one.
bool parseFrameCount(const std::string& text, int& frames);             // 1 to 1000000
bool parseFrameRate(const std::string& text, double& framesPerSecond);  // above 0, at most 1000
bool parseFrameSize(const std::string& text, int& width, int& height);  // WxH, 16 to 8192 each

// Checks OUT, renders and writes the frames; takes ownership of app. Returns the exit
// status: 0, or 1 after a line on standard error (OUT refused before anything is drawn,
// a GIF above kFastestGifFrameRate, no off-screen context, a write that failed, which
// ends the run at once), or 128 + the signal's number when SIGINT, SIGTERM or SIGHUP
// interrupts the run (it ends after its frame). Whatever fails or is interrupted leaves
// nothing written. An MP4 of odd sides gets a black row or column (H.264 in 4:2:0 needs
// even sides), said on standard error.
class WindowCapture;
int recordOffscreen(const RecordSettings& settings, WindowCapture& capture, ofBaseApp* app);
