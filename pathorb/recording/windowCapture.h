#pragma once

#include <string>

#include "player/commandTable.h"
#include "recording/recorder.h"

// Pictures of the frames the program draws, in a window or off screen: snapshots and
// recordings asked for over OSC (the /pathorb/snapshot and record commands), and the
// whole-run recording of `pathorb --record`. All of them read finished frames through
// the framework's one frame listener, which this object alone sets, and only while one
// of them waits for frames, so that frames cost nothing extra otherwise.
//
// A snapshot writes the next finished frame shown (not one of the frames the runner
// erases at the start or after a resize) as one PNG file and then answers its sender
// (done with the path, or fail with the reason). It writes only names ending in .png,
// and replaces only a PNG file the program wrote (pngFile.h); the file appears whole
// (wholeFile.h). A recording started over OSC takes frames as they are drawn and times
// them by the clock from the first frame shown: it writes kWindowRecordingRate frames a
// second of video, each the latest frame drawn by then (a frame shown longer fills every period it covers), from
// the first frame after the start to the last before the stop; if its output fails (the
// encoder killed, the disk full) it ends there, and record/stop answers why. The run's recording
// takes every frame from a given frame number on, one frame of video each; while it
// runs, record/start and record/stop are refused, and snapshots are taken as usual.
constexpr double kWindowRecordingRate = 30.0;

class WindowCapture {
public:
    WindowCapture() = default;
    // The frame listener holds this object.
    WindowCapture(const WindowCapture&) = delete;
    WindowCapture& operator=(const WindowCapture&) = delete;
    ~WindowCapture();

    // Checks path; "" and the snapshot waits for the next frame, or why not.
    std::string requestSnapshot(const std::string& path, Completion reply);
    // Checks the target (resolveRecordTarget); "" and recording starts with the next
    // frame, or why not.
    std::string startRecording(const std::string& out);
    // Ends the recording and waits until its output is complete; "" with frames set to
    // the frames written, or why not.
    std::string stopRecording(int& frames);
    bool recording() const { return recorder.recording(); }
    const std::string& recordingPath() const { return recordingOut; }

    // The run's recording (out is how the user named target), from frame number
    // firstFrame on; and its end, false with error when its output is not complete.
    void startRunRecording(const RecordTarget& target, const std::string& out, double framesPerSecond, int firstFrame);
    bool finishRunRecording(int& frames, std::string& error);
    // Ends it and removes what it wrote (the run was interrupted).
    void abandonRunRecording();
    // Whether the run's recording has failed (it takes no more frames then).
    bool runRecordingFailed() const { return runRecording && recorderFailed; }

    // The listener's part, at each finished frame; nowMicros on ofGetSystemTimeMicros'
    // clock.
    void frameFinished(int frameNum, long long nowMicros);

private:
    void listenWhileNeeded();
    void takeDueFrames(int frameNum, long long nowMicros);
    void endFailedRecording();

    struct PendingSnapshot {
        std::string path;
        Completion reply;
    };
    std::vector<PendingSnapshot> snapshots;
    Recorder recorder;
    std::string recordingOut;
    // Why the recording started over OSC ended by itself, until record/stop reports it.
    std::string recordingFailure;
    bool recorderFailed = false;
    long long firstFrameMicros = -1;
    // The run's recording: every frame from runFirstFrame on.
    bool runRecording = false;
    int runFirstFrame = 0;
};
