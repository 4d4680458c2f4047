#pragma once

#include <memory>
#include <string>

#include "recording/frameSink.h"

// What a recording's OUT names, checked before anything is drawn: a folder (numbered PNG
// files; made when missing), or a file ending in .gif or .mp4 (case aside) that ffmpeg
// encodes. Refused with a sentence for the user: another extension, ffmpeg not on PATH
// for a video, a folder that cannot be written or a video whose folder cannot (tried by
// writing, so that read-only file systems and missing parents count, whoever runs the
// program), a video named by something other than a file. Checking writes nothing that
// stays: the video itself appears only once whole.
enum class RecordKind { PngFolder, Mp4, Gif };

struct RecordTarget {
    RecordKind kind = RecordKind::PngFolder;
    std::string path;
    std::string ffmpegPath;   // for a video
    bool madeFolder = false;  // the folder was made for this recording
};

bool resolveRecordTarget(const std::string& out, RecordTarget& target, std::string& error);

// The sink that writes frames to target, at framesPerSecond for a video.
std::unique_ptr<FrameSink> openRecordSink(const RecordTarget& target, double framesPerSecond);
