/*
 * Puts a WindowCapture's snapshots and recordings behind OSC commands and reports the recording
 * path as status. The handlers that take a path ask the confinement check first and the capture
 * second; an empty string from either means go on, anything else is the failure text sent back.
 * The capture holds all the state, so the handlers are plain functions bound to it by reference.
 */
#include "recording/recordingCommands.h"

#include "player/pathConfinement.h"
#include "recording/windowCapture.h"

namespace {

CommandOutcome snapshot(WindowCapture& capture, PlayerCall& call) {
    const std::string path = stringArgument(call.message, 0);
    std::string refusal = confinementViolation(call.context.settings, call.sender, path, PathUse::write);
    // defer() runs only for a path that passed confinement. The capture keeps the completion only
    // when it accepts the request; a refusal is answered by the fail below.
    if (refusal.empty()) refusal = capture.requestSnapshot(path, call.defer());
    if (!refusal.empty()) return CommandOutcome::fail(refusal);
    // The reply follows once the frame is written.
    return CommandOutcome::pending();
}

CommandOutcome startRecording(WindowCapture& capture, PlayerCall& call) {
    const std::string path = stringArgument(call.message, 0);
    std::string refusal = confinementViolation(call.context.settings, call.sender, path, PathUse::write);
    if (refusal.empty()) refusal = capture.startRecording(path);
    if (!refusal.empty()) return CommandOutcome::fail(refusal);
    return CommandOutcome::done({path});
}

CommandOutcome stopRecording(WindowCapture& capture, PlayerCall&) {
    int frames = 0;
    // Blocks until the writer thread has written the queued frames and closed the output, so the
    // count sent back is final.
    const std::string refusal = capture.stopRecording(frames);
    if (!refusal.empty()) return CommandOutcome::fail(refusal);
    return CommandOutcome::done({static_cast<int32_t>(frames)});
}

// Binds a command that acts on the capture into the table's form.
CommandHandler on(WindowCapture& capture, CommandOutcome (*handler)(WindowCapture&, PlayerCall&)) {
    // The lambda keeps a reference, so capture must outlive the command table.
    return [&capture, handler](PlayerCall& call) { return handler(capture, call); };
}

}  // namespace

void addRecordingCommands(CommandTable& table, WindowCapture& capture) {
    table.add({"/pathorb/snapshot", "s",
               "write the next frame the window shows to a .png file (never over a file the program did not write); "
               "done once written",
               on(capture, snapshot), DuringLoads::wait});
    table.add({"/pathorb/record/start", "s",
               "record what the window shows, 30 frames a second, to a folder of PNG files or a .mp4 or .gif file",
               on(capture, startRecording), DuringLoads::wait});
    table.add({"/pathorb/record/stop", "", "end the recording; done with the frames written once the file is complete",
               on(capture, stopRecording), DuringLoads::wait});
}

void addRecordingStatus(std::vector<StatusSource>& sources, const WindowCapture& capture) {
    sources.push_back([&capture](const PlayerContext&, StatusPairs& pairs) {
        pairs.emplace_back("recording", capture.recordingPath());
    });
}
