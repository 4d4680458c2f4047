#pragma once

#include "state.h"

// The playback step, run once per animated frame: advances currentRow by one row when
// the row interval (1000 / playbackFps ms) has elapsed and folds it into the rows of the
// last load; without rows the row holds. Returns true when the caller must restart the
// elapsed-time clock.
bool playbackStep(VisualizerState& state, int elapsedMillis);

// Whether elapsedMillis has reached the row interval of playbackFps: the step's own test.
// A rate of 0, NaN or below 0 is due on every frame; a positive rate whose interval has
// no 32-bit count (below about 4.66e-7 rows a second) is never due.
bool rowIsDue(double playbackFps, int elapsedMillis);

// The spheres' ambient colour: drifts with the frame number and the row.
struct CycleColour {
    float red;
    float green;
    float blue;
};
CycleColour cycleColour(int frameNum, int currentRow);
