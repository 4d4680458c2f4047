#include "playback.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr double kMillisPerSecond = 1000.0;
// The interval for a rate with no representable one (0, negative zero, NaN, a tiny
// negative rate): every clock reading is at least this, so the row advances on every
// frame.
constexpr int kUnboundedInterval = std::numeric_limits<int32_t>::min();
// Bounds of the doubles whose truncation toward zero fits in 32 bits.
constexpr double kIntervalAbove = 2147483648.0;
constexpr double kIntervalBelow = -2147483649.0;

constexpr double kFramesPerTimeUnit = 60.0;

// Phase speeds of one colour channel: per unit of animation time and per row.
struct ChannelRates {
    float perTime;
    float perRow;
};
constexpr ChannelRates kRed = {0.8f, 0.0011f};
constexpr ChannelRates kGreen = {0.7f, 0.0013f};
constexpr ChannelRates kBlue = {0.3f, 0.0017f};

int rowIntervalMillis(double playbackFps) {
    const double interval = 1.0 / playbackFps * kMillisPerSecond;
    if (!(interval > kIntervalBelow && interval < kIntervalAbove)) return kUnboundedInterval;
    return static_cast<int>(interval);
}

// In 64 bits, so that the largest 32-bit row has a successor to fold.
int64_t nextRow(int row) { return static_cast<int64_t>(row) + 1; }

// Folds row into [0, span); negative rows count back from the end.
int foldIntoSpan(int64_t row, int span) {
    int64_t folded = row % span;
    if (folded < 0) folded += span;
    return static_cast<int>(folded);
}

float channel(float t, int currentRow, ChannelRates rates) {
    const float phase = static_cast<float>(static_cast<double>(t) * static_cast<double>(rates.perTime) +
                                           static_cast<double>(currentRow) * static_cast<double>(rates.perRow));
    const float sine = static_cast<float>(std::sin(static_cast<double>(phase)));
    // In single precision: 0.5 * sine is exact, and the one rounding of the sum gives
    // what rounding the double sum to single gives. (Kept out of double on purpose: GCC
    // 12 at -O3 vectorises the double form across channels and drops the single
    // rounding of the sine.)
    return 0.5f * sine + 0.5f;
}

}  // namespace

bool rowIsDue(double playbackFps, int elapsedMillis) {
    // A positive rate so slow that its interval has no 32-bit count is a row the
    // millisecond clock never reaches, not a row on every frame.
    if (playbackFps > 0 && !(1.0 / playbackFps * kMillisPerSecond < kIntervalAbove)) return false;
    return elapsedMillis >= rowIntervalMillis(playbackFps);
}

bool playbackStep(VisualizerState& state, int elapsedMillis) {
    // Without rows (nothing loaded, or a load of none) there is nothing to play: the row
    // holds where it is, 0 or a Goto's, and the first table loaded plays from it.
    const int span = state.rowCount - 1;
    if (span <= 0) return false;
    // Overshoot past the interval is dropped, not carried: at most one row per frame.
    const bool advance = rowIsDue(state.playbackFps, elapsedMillis);
    const int64_t row = advance ? nextRow(state.currentRow) : state.currentRow;
    state.currentRow = foldIntoSpan(row, span);
    return advance;
}

CycleColour cycleColour(int frameNum, int currentRow) {
    const float t = static_cast<float>(static_cast<double>(frameNum) * 1.0 / kFramesPerTimeUnit);
    return {channel(t, currentRow, kRed), channel(t, currentRow, kGreen), channel(t, currentRow, kBlue)};
}
