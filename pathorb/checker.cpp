#include "checker.h"

namespace {

// The bit that flips every 8 texels: it picks the square a texel lies in.
constexpr int kSquareBit = 8;
constexpr uint8_t kWhite = 255;
constexpr uint8_t kBlack = 0;

}  // namespace

uint8_t checkerTexel(int row, int column) {
    const bool rowInOddSquare = (row & kSquareBit) != 0;
    const bool columnInOddSquare = (column & kSquareBit) != 0;
    return rowInOddSquare != columnInOddSquare ? kWhite : kBlack;
}

void fillCheckerboard(CheckerImage& image) {
    for (int row = 0; row < kCheckerSize; ++row) {
        for (int column = 0; column < kCheckerSize; ++column) {
            const uint8_t grey = checkerTexel(row, column);
            for (int channel = 0; channel < kCheckerChannels; ++channel) image[row][column][channel] = grey;
        }
    }
}
