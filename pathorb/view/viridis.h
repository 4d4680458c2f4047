#pragma once

#include <array>

// The perceptual colour map the view colours values by: dark violet (low) through blue
// and green to yellow (high), even in lightness steps and readable without colour vision.

constexpr int kViridisColours = 256;

using ViridisColour = std::array<float, 3>;  // red, green, blue in 0..1

// The colour of a fraction of the range (0 low, 1 high), clamped into it.
ViridisColour viridisColour(double fraction);
