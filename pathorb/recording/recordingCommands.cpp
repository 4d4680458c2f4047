#include "recording/recordingCommands.h"

#include "player/pathConfinement.h"
#include "recording/windowCapture.h"

namespace {

CommandOutcome snapshot(PlayerCall& call) {
    const std::string path = stringArgument(call.message, 0);
    std::string refusal = confinementViolation(call.context.settings, path, PathUse::write);
    if (refusal.empty()) refusal = windowCapture().requestSnapshot(path, call.context.replies, call.sender);
    if (!refusal.empty()) return CommandOutcome::fail(refusal);
    // The reply follows once the frame is written.
    return CommandOutcome::answered();
}

CommandOutcome startRecording(PlayerCall& call) {
    const std::string path = stringArgument(call.message, 0);
    std::string refusal = confinementViolation(call.context.settings, path, PathUse::write);
    if (refusal.empty()) refusal = windowCapture().startRecording(path);
    if (!refusal.empty()) return CommandOutcome::fail(refusal);
    return CommandOutcome::done({path});
}

CommandOutcome stopRecording(PlayerCall&) {
    int frames = 0;
    const std::string refusal = windowCapture().stopRecording(frames);
    if (!refusal.empty()) return CommandOutcome::fail(refusal);
    return CommandOutcome::done({static_cast<int32_t>(frames)});
}

}  // namespace

void addRecordingCommands(CommandTable& table) {
    table.add({"/pathorb/snapshot", "s",
               "write the next frame the window shows to a .png file (never over a file the program did not write); "
               "done once written",
               snapshot, DuringLoads::wait});
    table.add({"/pathorb/record/start", "s",
               "record what the window shows, 30 frames a second, to a folder of PNG files or a .mp4 or .gif file",
               startRecording, DuringLoads::wait});
    table.add({"/pathorb/record/stop", "", "end the recording; done with the frames written once the file is complete",
               stopRecording, DuringLoads::wait});
}

void addRecordingStatus(std::vector<StatusSource>& sources) {
    sources.push_back([](const PlayerContext&, StatusPairs& pairs) {
        pairs.emplace_back("recording", windowCapture().recordingPath());
    });
}
