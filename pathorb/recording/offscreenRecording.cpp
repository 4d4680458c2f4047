/*
 * Turns the recording options into checked settings, then runs the application off screen and
 * records its frames. The options fill one RecordSettings through the parse functions, which leave
 * their outputs untouched when they refuse; recordSettingsProblem then judges the combination.
 * recordOffscreen settles the target, the GIF rate and the off-screen context before it starts the
 * recording, so that these are refused before a frame is drawn. The signal handler leaves the
 * signal's number in a shared variable, which decides after the run between finishing the
 * recording and abandoning it.
 */
#include "recording/offscreenRecording.h"

#include <signal.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "ofAppOffscreen.h"
#include "ofFrameCapture.h"
#include "ofFrameCycle.h"
#include "player/optionTable.h"
#include "recording/recorder.h"
#include "recording/windowCapture.h"

namespace {

constexpr int kMaxFrames = 1000000;
constexpr double kMaxFrameRate = 1000.0;
constexpr int kMinSide = 16;
constexpr int kMaxSide = 8192;

// Takes plain decimal digits only. strtol alone would skip leading spaces and accept a sign, so
// these are turned away first. It stops at the first character that is no digit, so "12a" leaves
// end at 'a' and fails; errno catches a number too large for a long. value may be overwritten even
// when the answer is false.
bool parseWholeNumber(const std::string& text, long min, long max, long& value) {
    if (text.empty() || text[0] == '-' || text[0] == '+' || std::isspace(static_cast<unsigned char>(text[0]))) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text.c_str(), &end, 10);
    return errno == 0 && *end == '\0' && value >= min && value <= max;
}

int refuse(const std::string& why) {
    std::fprintf(stderr, "pathorb: %s\n", why.c_str());
    return 1;
}

volatile std::sig_atomic_t interruptingSignal = 0;

void interrupt(int signal) {
    // Stored before the run is told to end, so that recordOffscreen finds it set once the run
    // returns.
    interruptingSignal = signal;
    ofEndOffscreenRun();
}

// Ctrl-C, a terminal that closes and a plain kill end the run after its frame, so that
// it can remove what it wrote.
void endRunOnInterrupt() {
    struct sigaction action {};
    // The braces zeroed sa_flags, so the handler stays installed: a second Ctrl-C calls it again
    // and does not kill the process.
    action.sa_handler = interrupt;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

int evenSide(int side) { return side + side % 2; }

void warnOfPadding(const RecordTarget& target, const RecordSettings& settings) {
    if (target.kind != RecordKind::Mp4 || (settings.width % 2 == 0 && settings.height % 2 == 0)) return;
    std::fprintf(stderr, "pathorb: H.264 needs even sides: %dx%d is recorded as %dx%d, with a black %s\n",
                 settings.width, settings.height, evenSide(settings.width), evenSide(settings.height),
                 settings.width % 2 && settings.height % 2 ? "column and row"
                 : settings.width % 2                      ? "column on the right"
                                                           : "row at the bottom");
}

}  // namespace

bool parseFrameCount(const std::string& text, int& frames) {
    long value = 0;
    if (!parseWholeNumber(text, 1, kMaxFrames, value)) return false;
    frames = static_cast<int>(value);
    return true;
}

bool parseFrameRate(const std::string& text, double& framesPerSecond) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // strtod also accepts "nan", for which both range comparisons are false, so isfinite has to be
    // asked. Text without a number leaves end at its start and fails the first test, as "30fps"
    // does at 'f'.
    if (*end != '\0' || !std::isfinite(value) || value <= 0.0 || value > kMaxFrameRate) return false;
    framesPerSecond = value;
    return true;
}

bool parseFrameSize(const std::string& text, int& width, int& height) {
    // "1000x960" splits at index 4. A second x stays in the height's text and makes it fail.
    const size_t times = text.find('x');
    if (times == std::string::npos) return false;
    long w = 0;
    long h = 0;
    if (!parseWholeNumber(text.substr(0, times), kMinSide, kMaxSide, w) ||
        !parseWholeNumber(text.substr(times + 1), kMinSide, kMaxSide, h)) {
        return false;
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// A handler returns an empty string when it accepts the value, otherwise the message for the user.
// The handlers keep a reference to settings, which must outlive their use. The framing options set
// framingGiven so that requested() is true without --record too, and recordSettingsProblem can
// report the missing OUT.
void addRecordingOptions(OptionTable& table, RecordSettings& settings) {
    table.add({"--record", "OUT",
               "draw off screen (no display needed) and write the frames to OUT: a folder of PNG files, or a "
               "file ending in .mp4 or .gif (needs ffmpeg)",
               [&settings](const std::string& value) {
                   if (value.empty()) return std::string("--record needs a folder or a .mp4 or .gif file");
                   settings.out = value;
                   return std::string();
               }});
    table.add({"--frames", "N", "with --record: how many frames to write (1 to 1000000)",
               [&settings](const std::string& value) {
                   settings.framingGiven = true;
                   if (parseFrameCount(value, settings.frames)) return std::string();
                   return "\"" + value + "\" is not a number of frames from 1 to 1000000";
               }});
    table.add({"--frame-rate", "R",
               "with --record: frames a second of the recording, and of its clock (default 30; a GIF at most 50)",
               [&settings](const std::string& value) {
                   settings.framingGiven = true;
                   if (parseFrameRate(value, settings.framesPerSecond)) return std::string();
                   return "\"" + value + "\" is not a frame rate above 0 and at most 1000";
               }});
    table.add({"--size", "WxH",
               "with --record: the picture's size in pixels, sides from 16 to 8192 (default 1000x960; an MP4 "
               "gets a black row or column on an odd side)",
               [&settings](const std::string& value) {
                   settings.framingGiven = true;
                   if (parseFrameSize(value, settings.width, settings.height)) return std::string();
                   return "\"" + value + "\" is not a size WxH with sides from 16 to 8192";
               }});
    table.add({"--no-play", "",
               "with --record: record the waiting screen until a Start command (a recording plays "
               "from its first frame otherwise, as with --play)",
               [&settings](const std::string&) {
                   settings.framingGiven = true;
                   settings.noPlay = true;
                   return std::string();
               }});
}

// Meant for settings whose requested() is true: with no option given, out is empty as well and the
// first message would come back. A frame count of 0 means that --frames was absent, since
// parseFrameCount takes nothing below 1.
std::string recordSettingsProblem(const RecordSettings& settings, bool playGiven) {
    if (settings.out.empty()) return "--frames, --frame-rate, --size and --no-play go with --record OUT";
    if (settings.frames == 0) return "--record needs --frames N";
    if (settings.noPlay && playGiven) return "--play and --no-play contradict each other";
    return "";
}

bool bindsCommandPort(const RecordSettings& settings, bool portAsked) { return !settings.requested() || portAsked; }

// The returns before the run delete app; once ofRunAppOffscreen has it, this function does not
// touch it again.
int recordOffscreen(const RecordSettings& settings, WindowCapture& capture, ofBaseApp* app) {
    RecordTarget target;
    std::string error;
    if (!resolveRecordTarget(settings.out, target, error)) {
        delete app;
        return refuse(error);
    }
    if (target.kind == RecordKind::Gif && settings.framesPerSecond > kFastestGifFrameRate) {
        delete app;
        const std::string fastest = std::to_string(static_cast<int>(kFastestGifFrameRate));
        return refuse("a GIF plays at most " + fastest + " frames a second (players show faster ones at 10): use " +
                      "--frame-rate " + fastest + " or less, or record an MP4");
    }
    if (!ofSetupOffscreen(settings.width, settings.height)) {
        delete app;
        return refuse("cannot record without an off-screen OpenGL context");
    }
    warnOfPadding(target, settings);

    capture.startRunRecording(target, settings.out, settings.framesPerSecond, kClearedStartFrames);
    endRunOnInterrupt();
    // The run is longer than --frames by the start frames that startRunRecording was told of, so
    // that N frames remain to record.
    ofRunAppOffscreen(app, settings.frames + kClearedStartFrames, settings.framesPerSecond);
    // Asked before finishing, since an interrupted run may be short of frames. SIGINT is 2, so
    // Ctrl-C gives exit status 130; refuse only prints here and its 1 is dropped.
    if (interruptingSignal != 0) {
        capture.abandonRunRecording();
        refuse("interrupted: nothing recorded to " + settings.out);
        return 128 + interruptingSignal;
    }
    int frames = 0;
    if (!capture.finishRunRecording(frames, error)) return refuse(error);
    std::printf("recorded %d frames to %s\n", frames, settings.out.c_str());
    std::fflush(stdout);
    return 0;
}
