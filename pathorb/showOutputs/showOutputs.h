#pragma once

// The show network's outputs: PosiStageNet (psnOutput.h) and ADM-OSC (admOscOutput.h).
// Both off by default; off, nothing is sent, bound or reported. They read the tracks once
// a frame, after every track found its row, and keep nothing of the tables.

#include <cstdint>

#include "paths/pathSet.h"
#include "showOutputs/admOscOutput.h"
#include "showOutputs/psnOutput.h"
#include "state.h"

struct ShowOutputs {
    PsnOutput psn;
    AdmOscOutput admOsc;
};

void sendShowOutputs(ShowOutputs& outputs, const VisualizerState& main, const PathSet& paths, int64_t nowMicros);
