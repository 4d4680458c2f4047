#include "recording/windowCapture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "ofClock.h"
#include "ofFrameCapture.h"
#include "recording/pngFile.h"

namespace {

constexpr double kMicrosPerSecond = 1e6;
constexpr const char* kSnapshotWord = "snapshot";

// Frames of video due by nowMicros, counting the first frame as due at once.
long long framesDue(long long firstMicros, long long nowMicros) {
    return static_cast<long long>(
               std::floor(static_cast<double>(nowMicros - firstMicros) * kWindowRecordingRate / kMicrosPerSecond)) +
           1;
}

}  // namespace

std::string WindowCapture::requestSnapshot(const std::string& path, PlayerReplies& replies, const ReplyTarget& sender) {
    if (path.empty()) return "the path is empty";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return "cannot write " + path + ": " + std::strerror(errno);
    ::close(fd);
    snapshots.push_back({path, &replies, sender});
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
    recorderFailed = false;
    firstFrameMicros = -1;
    listenWhileNeeded();
    return "";
}

std::string WindowCapture::stopRecording(int& frames) {
    if (!recorder.recording()) return "not recording";
    std::string error;
    const bool finished = recorder.stop(error);
    frames = recorder.framesTaken();
    recordingOut.clear();
    listenWhileNeeded();
    return finished ? "" : error;
}

void WindowCapture::frameFinished(long long nowMicros) {
    if (!snapshots.empty()) {
        ofPixels picture;
        ofReadFramePixels(picture);
        for (const PendingSnapshot& snapshot : snapshots) {
            std::string error;
            if (writePngFile(snapshot.path, picture, error)) {
                sendDone(*snapshot.replies, snapshot.sender, kSnapshotWord, {snapshot.path});
            } else {
                sendFail(*snapshot.replies, snapshot.sender, kSnapshotWord, error);
            }
        }
        snapshots.clear();
    }
    if (recorder.recording() && !recorderFailed) {
        if (firstFrameMicros < 0) firstFrameMicros = nowMicros;
        const long long due = framesDue(firstFrameMicros, nowMicros) - recorder.framesTaken();
        // A sink that failed keeps its error for the stop command.
        if (due > 0) recorderFailed = !recorder.takeFrame(static_cast<int>(due));
    }
    listenWhileNeeded();
}

void WindowCapture::listenWhileNeeded() {
    if (snapshots.empty() && !(recorder.recording() && !recorderFailed)) {
        ofSetFrameListener({});
    } else {
        ofSetFrameListener([this](int) { frameFinished(ofGetSystemTimeMicros()); });
    }
}

WindowCapture& windowCapture() {
    static WindowCapture capture;
    return capture;
}
