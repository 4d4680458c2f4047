#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "recording/frameSink.h"

// Frames encoded by Debian's ffmpeg, run as a child process that reads raw RGB frames
// (rgb24, rows top-down) from a pipe: an H.264 MP4, or an animated GIF whose every frame
// has a palette of its own made from that frame alone, so that encoding streams: the
// encoder holds a frame or two, however many the recording has. The output has no time
// stamps of its own and no encoder version in it, and the encoder runs on a fixed number
// of threads, so the same frames give the same bytes.
//
// The output appears whole or not at all (wholeFile.h): ffmpeg writes a partial file,
// which is checked (videoCheck.h: ffmpeg may exit 0 after a failed write) and then
// renamed to the output path; a failure removes it.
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
    void discard() override;

private:
    bool start(int width, int height, std::string& error);
    bool waitForEncoder(std::string& error);
    std::string outputProblem() const;

    std::string ffmpegPath;
    VideoFormat format;
    double framesPerSecond;
    std::string outputPath;
    std::string partialPath;
    int framesWritten = 0;
    pid_t child = -1;
    int pipeToChild = -1;
    int width = 0;
    int height = 0;
};
