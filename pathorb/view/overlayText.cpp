/*
 * Builds the overlay's text lines from a set of facts, and measures a frame rate from the times
 * passed to it. The meter counts frames in a window, and the first frame at least a second after
 * its start closes it and opens the next.
 */
#include "view/overlayText.h"

#include <cstdio>

namespace {

constexpr double kMeterWindowSeconds = 1.0;

// Text past 159 characters is cut, so a long file name cannot overrun the buffer.
template <typename... Values>
std::string formatted(const char* format, Values... values) {
    char line[160];
    std::snprintf(line, sizeof line, format, values...);
    return line;
}

}  // namespace

std::vector<std::string> overlayLines(const OverlayFacts& facts) {
    // Without rows there is no row to show, whatever a Goto asked for.
    const std::string row = facts.rows > 0 ? std::to_string(facts.row) : "-";
    // The temporary loading text lives until this whole statement ends, so its c_str() stays
    // valid.
    std::vector<std::string> lines{
        formatted("row %s / %d   file %s", row.c_str(), facts.rows, facts.fileName.c_str()),
        formatted("rate %.1f set, %.1f achieved rows/s   %.1f frames/s", facts.setRate, facts.achievedRate,
                  facts.framesPerSecond),
        formatted("%s   %s   %s clock%s", facts.playState.c_str(), facts.loopMode.c_str(), facts.clockMode.c_str(),
                  facts.loadProgress ? formatted("   loading %.0f%%", *facts.loadProgress * 100.0).c_str() : ""),
    };
    if (!facts.clockLine.empty()) lines.push_back(facts.clockLine);
    return lines;
}

void FrameRateMeter::noteFrame(double nowSeconds) {
    if (windowStart < 0.0) windowStart = nowSeconds;
    ++frames;
    lastFrame = nowSeconds;
    const double elapsed = nowSeconds - windowStart;
    if (elapsed < kMeterWindowSeconds) return;
    lastRate = frames / elapsed;
    frames = 0;
    windowStart = nowSeconds;
    measured = true;
}

double FrameRateMeter::framesPerSecond() const {
    if (measured) return lastRate;
    // Within the first second: the frames so far, so that the overlay never starts at 0.
    const double elapsed = lastFrame - windowStart;
    // Frames bound intervals: 3 frames over 0.1 s are 2 intervals, giving 20.
    return frames > 1 && elapsed > 0.0 ? (frames - 1) / elapsed : 0.0;
}
