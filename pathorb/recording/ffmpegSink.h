#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "recording/frameSink.h"

// Frames encoded by Debian's ffmpeg, run as a child process that reads raw RGB frames
// (rgb24, rows top-down) from a pipe: an H.264 MP4 or an animated GIF with a palette made
// from all of its frames. The output has no time stamps of its own and no encoder
// version in it, and the encoder runs on a fixed number of threads, so the same frames
// give the same bytes.
enum class VideoFormat { Mp4, Gif };

// The program's command line, from its own path on (without the path).
std::vector<std::string> ffmpegArguments(VideoFormat format, int width, int height, double framesPerSecond,
                                         const std::string& outputPath);

// The full path of ffmpeg on PATH, or "" when there is none.
std::string findFfmpeg();

class FfmpegSink : public FrameSink {
public:
    // Nothing runs until the first frame, whose size is the video's.
    FfmpegSink(std::string ffmpegPath, VideoFormat format, double framesPerSecond, std::string outputPath);
    ~FfmpegSink() override;
    bool write(const ofPixels& frame, std::string& error) override;
    bool finish(std::string& error) override;

private:
    bool start(int width, int height, std::string& error);
    bool waitForEncoder(std::string& error);

    std::string ffmpegPath;
    VideoFormat format;
    double framesPerSecond;
    std::string outputPath;
    pid_t child = -1;
    int pipeToChild = -1;
    int width = 0;
    int height = 0;
};
