/*
 * Reads the frame's tracks once and hands the same list to PosiStageNet and ADM-OSC, skipping the
 * reading when both are off.
 */
#include "showOutputs/showOutputs.h"

#include "showOutputs/shownTracks.h"

void sendShowOutputs(ShowOutputs& outputs, const VisualizerState& main, const PathSet& paths, int64_t nowMicros) {
    if (!outputs.psn.settings.enabled && outputs.admOsc.destinations.empty()) return;
    const std::vector<ShownTrack> tracks = shownTracks(main, paths);
    publishPsn(outputs.psn, tracks, nowMicros);
    sendAdmOsc(outputs.admOsc, tracks, main, paths, nowMicros);
}
