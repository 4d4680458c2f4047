/*
 * Turns the playback facts into three lines of text, and measures the frame rate over windows of
 * at least a second.
 */
#include "view/overlayText.h"

#include <cstdio>

namespace {

constexpr double kMeterWindowSeconds = 1.0;

template <typename... Values>
std::string formatted(const char* format, Values... values) {
    // A longer line, from a long file name say, is cut at 159 characters.
    char line[160];
    std::snprintf(line, sizeof line, format, values...);
    return line;
}

}  // namespace

std::vector<std::string> overlayLines(const OverlayFacts& facts) {
    // The temporary strings behind c_str() live until each formatted call has returned.
    return {
        formatted("row %d / %d   file %s", facts.row, facts.rows, facts.fileName.c_str()),
        formatted("rate %.1f set, %.1f achieved rows/s   %.1f frames/s", facts.setRate, facts.achievedRate,
                  facts.framesPerSecond),
        formatted("%s   loop %s   clock %s%s", facts.playState.c_str(), facts.loopMode.c_str(),
                  facts.clockMode.c_str(),
                  facts.loadProgress ? formatted("   loading %.0f%%", *facts.loadProgress * 100.0).c_str() : ""),
    };
}

void FrameRateMeter::noteFrame(double nowSeconds) {
    if (windowStart < 0.0) windowStart = nowSeconds;
    ++frames;
    const double elapsed = nowSeconds - windowStart;
    // Until the window is full the previous rate stands, 0 at first.
    if (elapsed < kMeterWindowSeconds) return;
    lastRate = frames / elapsed;
    frames = 0;
    windowStart = nowSeconds;
}
