#pragma once

#include <string>

#include "player/replies.h"
#include "recording/recorder.h"

// Pictures of what the window shows, asked for while the program runs (the /pathorb/
// snapshot and record commands). Both read finished frames through the framework's frame
// listener, which is set only while one of them waits for frames, so that frames cost
// nothing extra otherwise.
//
// A snapshot writes the next finished frame as one PNG file and then answers its sender
// (done with the path, or fail with the reason). A recording takes frames as they are
// drawn and times them by the clock: it writes kWindowRecordingRate frames a second of
// video, each the latest frame drawn by then (a frame shown longer fills every period it
// covers), from the first frame after the start to the last before the stop.
constexpr double kWindowRecordingRate = 30.0;

class WindowCapture {
public:
    // Checks that path can be written; "" and the snapshot waits for the next frame, or
    // why not.
    std::string requestSnapshot(const std::string& path, PlayerReplies& replies, const ReplyTarget& sender);
    // Checks the target (resolveRecordTarget); "" and recording starts with the next
    // frame, or why not.
    std::string startRecording(const std::string& out);
    // Ends the recording and waits until its output is complete; "" with frames set to
    // the frames written, or why not.
    std::string stopRecording(int& frames);
    bool recording() const { return recorder.recording(); }
    const std::string& recordingPath() const { return recordingOut; }

    // The listener's part, at each finished frame; nowMicros on ofGetSystemTimeMicros'
    // clock.
    void frameFinished(long long nowMicros);

private:
    void listenWhileNeeded();

    struct PendingSnapshot {
        std::string path;
        PlayerReplies* replies = nullptr;
        ReplyTarget sender;
    };
    std::vector<PendingSnapshot> snapshots;
    Recorder recorder;
    std::string recordingOut;
    bool recorderFailed = false;
    long long firstFrameMicros = -1;
};

// The program's one.
WindowCapture& windowCapture();
