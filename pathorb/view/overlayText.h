#pragma once

#include <optional>
#include <string>
#include <vector>

// The overlay's lines: where playback stands and how fast it goes, in a few short lines
// of the bitmap font, top-left in the window above the scene.

struct OverlayFacts {
    int row = 0;
    int rows = 0;
    double setRate = 0.0;       // rows per second commanded
    double achievedRate = 0.0;  // rows per second moved over the last second
    std::string playState;      // "playing", "paused", ...
    std::string loopMode;
    std::string clockMode;
    std::string fileName;
    double framesPerSecond = 0.0;
    std::optional<double> loadProgress;  // fraction read while a load runs
    std::string clockLine;               // an outside clock's source and timecode; "" none
};

std::vector<std::string> overlayLines(const OverlayFacts& facts);

// Frames drawn over the last whole second (before the first has passed, over the frames
// so far), measured on the caller's clock.
class FrameRateMeter {
public:
    void noteFrame(double nowSeconds);
    double framesPerSecond() const;

private:
    double windowStart = -1.0;
    double lastFrame = -1.0;
    int frames = 0;
    double lastRate = 0.0;
    bool measured = false;
};
