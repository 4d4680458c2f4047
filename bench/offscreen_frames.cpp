// The visualizer off screen, as --record runs it, timed from inside: its frames a second
// with nothing done to the frames, with each frame read back only, and with each frame
// read back and encoded to MP4 by ffmpeg through the recorder's writer thread.
//
// Usage: bench_offscreen_frames none|read|mp4 FRAMES PATH_FILE OUT.mp4
// Prints "frames seconds finish_seconds cpu_seconds": the frames timed after a warm-up,
// the wall time they took, (mp4) the time the encoder needed after the last frame to
// finish, and the CPU time the process (all its threads, not ffmpeg's) spent on the
// timed frames, which the machine's other work disturbs far less than wall time.
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ofAppOffscreen.h"
#include "ofFrameCapture.h"
#include "recording/recorder.h"
#include "testApp.h"

namespace {

using Clock = std::chrono::steady_clock;
// Frames before the timing starts: the first ones build the renderer's shaders.
constexpr int kWarmupFrames = 10;
constexpr int kWidth = 1000;
constexpr int kHeight = 960;
constexpr double kFrameRate = 30.0;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double processCpuSeconds() {
    timespec used{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: bench_offscreen_frames none|read|mp4 FRAMES PATH_FILE OUT.mp4\n");
        return 2;
    }
    const std::string mode = argv[1];
    const int frames = std::atoi(argv[2]);
    UdpPlayerReplies replies;
    Session session(visualizer, replies);
    session.launch.file = argv[3];
    session.launch.play = true;

    RecordTarget target;
    std::string error;
    if (mode == "mp4" && !resolveRecordTarget(argv[4], target, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    if (!ofSetupOffscreen(kWidth, kHeight)) return 1;
    Recorder recorder;
    if (mode == "mp4") recorder.start(target, kFrameRate);
    ofPixels readBack;
    Clock::time_point start;
    double cpuAtStart = 0.0;
    ofSetFrameListener([&](int frameNum) {
        if (frameNum == kWarmupFrames) {
            start = Clock::now();
            cpuAtStart = processCpuSeconds();
        }
        if (mode == "read") ofReadFramePixels(readBack);
        if (mode == "mp4") recorder.takeFrame();
    });
    ofRunAppOffscreen(new testApp(session), kWarmupFrames + frames, kFrameRate);
    const double seconds = secondsSince(start);
    const double cpuSeconds = processCpuSeconds() - cpuAtStart;
    const Clock::time_point finishing = Clock::now();
    if (mode == "mp4" && !recorder.stop(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::printf("%d %.6f %.6f %.6f\n", frames, seconds, secondsSince(finishing), cpuSeconds);
    return 0;
}
