#include "showOutputs/showOutputs.h"

#include "showOutputs/shownTracks.h"

void sendShowOutputs(ShowOutputs& outputs, const VisualizerState& main, const PathSet& paths, int64_t nowMicros) {
    const bool psnOn = outputs.psn.settings.enabled;
    if (!psnOn && outputs.admOsc.destinations.empty()) {
        if (outputs.psn.started) sendPsn(outputs.psn, {}, nowMicros);
        return;
    }
    const std::vector<ShownTrack> tracks = shownTracks(main, paths);
    sendPsn(outputs.psn, tracks, nowMicros);
    sendAdmOsc(outputs.admOsc, tracks, main, paths, nowMicros);
}
