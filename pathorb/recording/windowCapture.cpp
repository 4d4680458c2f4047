/*
 * Turns finished frames into snapshot files and recordings. Requests only check their target and
 * store what is wanted; the work happens in frameFinished(), which the frame listener calls. It
 * answers the waiting snapshots, then lets takeDueFrames() queue the frame, by the clock for an
 * OSC recording or by frame number for the run's own. Both kinds share one Recorder and
 * recordingOut, and runRecording tells them apart. A change to the snapshots or the recorder has
 * to be followed by listenWhileNeeded(), or frames would not arrive or would be listened to for
 * nothing.
 */
#include "recording/windowCapture.h"

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <utility>

#include "ofAppOffscreen.h"
#include "ofClock.h"
#include "ofFrameCapture.h"
#include "recording/pngFile.h"
#include "recording/wholeFile.h"

namespace {

constexpr double kMicrosPerSecond = 1e6;

// Frames of video due by nowMicros, counting the first frame as due at once.
long long framesDue(long long firstMicros, long long nowMicros) {
    // With the first frame at 0 and 30 frames a second, 10 ms gives floor(0.3) + 1 = 1 and 100 ms
    // gives floor(3.0) + 1 = 4.
    return static_cast<long long>(
               std::floor(static_cast<double>(nowMicros - firstMicros) * kWindowRecordingRate / kMicrosPerSecond)) +
           1;
}

// Why path may not be replaced by a snapshot, or "".
std::string replaceProblem(const std::string& path) {
    std::error_code failure;
    // symlink_status does not follow links, so a dangling link counts as an existing file and is
    // refused.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, failure)) || isProgramPng(path)) return "";
    return "will not replace " + path + ": not a picture pathorb wrote";
}

bool writeSnapshot(const std::string& path, const ofPixels& picture, std::string& error) {
    // Checked again: the file may have come since the request.
    error = replaceProblem(path);
    if (!error.empty()) return false;
    const std::string partial = partialPathFor(path);
    if (!writePngFile(partial, picture, error)) {
        ::unlink(partial.c_str());
        return false;
    }
    return replaceWith(partial, path, error);
}

}  // namespace

std::string WindowCapture::requestSnapshot(const std::string& path, Completion reply) {
    if (path.empty()) return "the path is empty";
    if (lowerExtension(path) != ".png") return "a snapshot is a PNG file: " + path + " must end in .png";
    std::string problem = replaceProblem(path);
    if (!problem.empty()) return problem;
    if (!canCreateFileIn(folderOf(path), problem)) return "cannot write " + path + ": " + problem;
    // Only an accepted request takes the completion; several may wait for the same frame.
    snapshots.push_back({path, std::move(reply)});
    listenWhileNeeded();
    return "";
}

std::string WindowCapture::startRecording(const std::string& out) {
    if (recorder.recording()) return "already recording to " + recordingOut;
    RecordTarget target;
    std::string error;
    if (!resolveRecordTarget(out, target, error)) return error;
    recorder.start(target, kWindowRecordingRate);
    recordingOut = out;
    // A failure that record/stop has not fetched by now is forgotten.
    recordingFailure.clear();
    recorderFailed = false;
    firstFrameMicros = -1;
    listenWhileNeeded();
    return "";
}

std::string WindowCapture::stopRecording(int& frames) {
    if (runRecording) return "the recording to " + recordingOut + " ends by itself after its frames";
    // exchange() hands out the stored failure once; asking again gives "not recording".
    if (!recorder.recording()) return recordingFailure.empty() ? "not recording" : std::exchange(recordingFailure, "");
    std::string error;
    const bool finished = recorder.stop(error);
    // The count outlives stop(), which drops only the writer; the next start() resets it.
    frames = recorder.framesTaken();
    recordingOut.clear();
    listenWhileNeeded();
    return finished ? "" : error;
}

void WindowCapture::startRunRecording(const RecordTarget& target, const std::string& out, double framesPerSecond,
                                      int firstFrame) {
    recorder.start(target, framesPerSecond);
    recordingOut = out;
    recorderFailed = false;
    runRecording = true;
    runFirstFrame = firstFrame;
    listenWhileNeeded();
}

bool WindowCapture::finishRunRecording(int& frames, std::string& error) {
    runRecording = false;
    const bool finished = recorder.stop(error);
    frames = recorder.framesTaken();
    recordingOut.clear();
    listenWhileNeeded();
    return finished;
}

void WindowCapture::abandonRunRecording() {
    runRecording = false;
    recorder.abandon();
    recordingOut.clear();
    listenWhileNeeded();
}

void WindowCapture::frameFinished(int frameNum, long long nowMicros) {
    // A frame the runner erased was never seen: snapshots and recordings started over
    // OSC wait for one that shows the scene; the run's recording counts every frame.
    const bool shown = ofFrameShown();
    if (shown && !snapshots.empty()) {
        // One read of the frame serves all the waiting snapshots.
        ofPixels picture;
        ofReadFramePixels(picture);
        for (const PendingSnapshot& snapshot : snapshots) {
            std::string error;
            if (writeSnapshot(snapshot.path, picture, error)) {
                snapshot.reply.done({snapshot.path});
            } else {
                snapshot.reply.fail(error);
            }
        }
        snapshots.clear();
    }
    // A sink that failed keeps its error for the end of the recording.
    if (recorder.recording() && !recorderFailed && (shown || runRecording)) takeDueFrames(frameNum, nowMicros);
    listenWhileNeeded();
}

void WindowCapture::takeDueFrames(int frameNum, long long nowMicros) {
    if (runRecording) {
        if (frameNum >= runFirstFrame) recorderFailed = !recorder.takeFrame();
        // Frames no longer go anywhere: drawing them would only delay the error.
        if (recorderFailed && ofOffscreenRunning()) ofEndOffscreenRun();
        return;
    }
    if (firstFrameMicros < 0) firstFrameMicros = nowMicros;
    // framesTaken() counts copies too, so rounding does not pile up. If one frame was taken at 0
    // and the next finishes at 100 ms, 4 - 1 = 3 copies are queued; one finishing at 10 ms gives 1
    // - 1 = 0 and is skipped.
    const long long due = framesDue(firstFrameMicros, nowMicros) - recorder.framesTaken();
    if (due > 0 && !recorder.takeFrame(static_cast<int>(due))) endFailedRecording();
}

void WindowCapture::endFailedRecording() {
    std::string error;
    // Stopping drops the writer, so a new recording may start even before record/stop has fetched
    // the failure text.
    recorder.stop(error);
    if (error.empty()) error = "its output stopped taking frames";
    recordingFailure = "the recording to " + recordingOut + " failed: " + error;
    recordingOut.clear();
}

void WindowCapture::listenWhileNeeded() {
    if (snapshots.empty() && !(recorder.recording() && !recorderFailed)) {
        ofSetFrameListener({});
    } else {
        ofSetFrameListener([this](int frameNum) { frameFinished(frameNum, ofGetSystemTimeMicros()); });
    }
}

// With nothing waiting and no recorder running, the listener is already empty and is left alone.
WindowCapture::~WindowCapture() {
    // The listener names this object.
    if (!snapshots.empty() || recorder.recording()) ofSetFrameListener({});
}
