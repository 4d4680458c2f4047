#include "recording/offscreenRecording.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "ofAppOffscreen.h"
#include "ofFrameCapture.h"
#include "ofFrameCycle.h"
#include "recording/recorder.h"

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
