#pragma once

// The loading extension's state, beside the core's VisualizerState and the player's
// PlayerState: loads off the frame loop and the messages held while one runs, the time
// clock, and the watch on the loaded file. Its default value behaves as the core, but
// for the file command's load running off the frame loop. Main thread only.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "loading/appendLive.h"
#include "loading/backgroundLoads.h"
#include "loading/fileWatch.h"
#include "loading/heldCommands.h"

// How often subscribers hear how far a load that runs has come (every load, each track's).
constexpr int64_t kMicrosBetweenProgressPushes = 100000;

struct LoadingState {
    BackgroundLoads loads;
    HeldCommands held;
    // The row the time clock last showed, and how far along its span (pathTiming.h): a
    // row changed by anything else since (a Goto, a seek, a reload) passed no rows.
    int timeClockRow = -1;
    std::optional<double> timeClockSteps;
    // Reloading the loaded file when it changes on disk.
    bool watchWanted = false;
    FileWatch watch;
    bool reloadWanted = false;  // the file changed while another load ran
    // Progress pushed to subscribers at most this often while a load runs.
    int64_t lastProgressPushMicros = 0;  // pushed every kMicrosBetweenProgressPushes
    // The playhead held behind rows appended live.
    LiveFollow live;
    // The most rows the table keeps (loading/rowCap.h); 0: every row.
    std::size_t maxRows = 0;
};
