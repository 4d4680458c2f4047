#pragma once

#include <cstdint>

// The floor's checkerboard: 256 x 256 RGB texels in squares of 8 x 8.
constexpr int kCheckerSize = 256;
constexpr int kCheckerChannels = 3;

using CheckerImage = uint8_t[kCheckerSize][kCheckerSize][kCheckerChannels];

// Grey level of texel (row, column): 255 where exactly one of the two lies in an odd
// square, 0 elsewhere, so the square at rows 0-7, columns 0-7 is black.
uint8_t checkerTexel(int row, int column);

// Writes every texel, rows outer, columns inner.
void fillCheckerboard(CheckerImage& image);
