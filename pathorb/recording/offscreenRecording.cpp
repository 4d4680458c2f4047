#include "recording/offscreenRecording.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "ofAppOffscreen.h"
#include "ofFrameCapture.h"
#include "ofFrameCycle.h"
#include "player/optionTable.h"
#include "recording/recorder.h"

RecordSettings recordSettings;

namespace {

constexpr int kMaxFrames = 1000000;
constexpr double kMaxFrameRate = 1000.0;
constexpr int kMinSide = 16;
constexpr int kMaxSide = 8192;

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
    if (*end != '\0' || !std::isfinite(value) || value <= 0.0 || value > kMaxFrameRate) return false;
    framesPerSecond = value;
    return true;
}

bool parseFrameSize(const std::string& text, int& width, int& height) {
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
    table.add({"--frame-rate", "R", "with --record: frames a second of the recording, and of its clock (default 30)",
               [&settings](const std::string& value) {
                   settings.framingGiven = true;
                   if (parseFrameRate(value, settings.framesPerSecond)) return std::string();
                   return "\"" + value + "\" is not a frame rate above 0 and at most 1000";
               }});
    table.add({"--size", "WxH", "with --record: the picture's size in pixels (default 1000x960)",
               [&settings](const std::string& value) {
                   settings.framingGiven = true;
                   if (parseFrameSize(value, settings.width, settings.height)) return std::string();
                   return "\"" + value + "\" is not a size WxH with sides from 16 to 8192";
               }});
}

std::string recordSettingsProblem(const RecordSettings& settings) {
    if (settings.out.empty()) return "--frames, --frame-rate and --size go with --record OUT";
    if (settings.frames == 0) return "--record needs --frames N";
    return "";
}

int recordOffscreen(const RecordSettings& settings, ofBaseApp* app) {
    RecordTarget target;
    std::string error;
    if (!resolveRecordTarget(settings.out, target, error)) {
        delete app;
        return refuse(error);
    }
    if (!ofSetupOffscreen(settings.width, settings.height)) {
        delete app;
        return refuse("cannot record without an off-screen OpenGL context");
    }

    Recorder recorder;
    recorder.start(target, settings.framesPerSecond);
    bool writing = true;
    ofSetFrameListener([&](int frameNum) {
        if (frameNum >= kClearedStartFrames && writing) writing = recorder.takeFrame();
    });
    ofRunAppOffscreen(app, settings.frames + kClearedStartFrames, settings.framesPerSecond);
    ofSetFrameListener({});

    if (!recorder.stop(error)) return refuse(error);
    std::printf("recorded %d frames to %s\n", recorder.framesTaken(), settings.out.c_str());
    std::fflush(stdout);
    return 0;
}
