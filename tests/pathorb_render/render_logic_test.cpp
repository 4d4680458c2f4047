// The scene's plain rules, without a window: checker texels, where the sphere goes and
// the projection's aspect.
#include <gtest/gtest.h>

#include <limits>

#include "checker.h"
#include "spherePlacement.h"
#include "viewAspect.h"

namespace {

// Row comes before column, the argument order of checkerTexel; grey is the single value that all
// three channels of a texel share.
struct TexelCase {
    int row;
    int column;
    uint8_t grey;
};

TEST(CheckerTexel, SquaresOfEightAlternateStartingBlack) {
    // The pairs sit on both sides of square edges. A texel is black when row / 8 and column / 8
    // add up to an even number: (15, 16) gives 1 + 2 = 3, white, and (255, 255) gives 31 + 31 =
    // 62, black.
    const TexelCase cases[] = {
        {0, 0, 0}, {7, 7, 0}, {0, 8, 255}, {8, 0, 255}, {8, 8, 0}, {255, 255, 0}, {15, 16, 255}, {16, 16, 0},
    };
    for (const TexelCase& c : cases) {
        EXPECT_EQ(checkerTexel(c.row, c.column), c.grey) << "texel (" << c.row << ", " << c.column << ")";
    }
}

TEST(CheckerImage, EveryTexelIsGreyByTheRuleInRowOrder) {
    // Static storage keeps the image's 256 * 256 * 3 = 196608 bytes off the stack.
    static CheckerImage image;
    // Garbage first, so that a texel the fill skips shows.
    for (auto& row : image)
        for (auto& texel : row)
            for (auto& channel : texel) channel = 77;
    fillCheckerboard(image);

    int white = 0;
    for (int row = 0; row < kCheckerSize; ++row) {
        for (int column = 0; column < kCheckerSize; ++column) {
            const uint8_t* texel = image[row][column];
            // ASSERT ends the test at the first wrong texel instead of printing up to 65536
            // failures.
            ASSERT_EQ(texel[0], checkerTexel(row, column)) << row << ", " << column;
            ASSERT_EQ(texel[1], texel[0]);
            ASSERT_EQ(texel[2], texel[0]);
            white += texel[0] == 255;
        }
    }
    // The 32 by 32 squares are half white: 512 squares of 64 texels make 32768.
    EXPECT_EQ(white, kCheckerSize * kCheckerSize / 2);
    // Stored row after row: the byte 768 bytes in is texel (1, 0).
    const uint8_t* bytes = &image[0][0][0];
    EXPECT_EQ(bytes[8 * 768], 255);     // (8, 0)
    EXPECT_EQ(bytes[8 * 3], 255);       // (0, 8)
    EXPECT_EQ(bytes[8 * 768 + 24], 0);  // (8, 8)
}

// The maxima are passed apart from the row, so a test can give ones that the row itself would not
// produce. currentRow keeps its default, which the callers rely on to be row 0, and rowCount is
// one more than the rows stored.
VisualizerState oneRowTable(double x, double y, double z, double maxX, double maxY, double maxZ) {
    VisualizerState state;
    state.pointTable.push_back({1.0, x, y, z});
    state.rowCount = 2;
    state.maxX = maxX;
    state.maxY = maxY;
    state.maxZ = maxZ;
    return state;
}

void expectPosition(const VisualizerState& state, float x, float y, float z) {
    const auto position = spherePosition(state);
    // Guards the dereferences below. ASSERT leaves only this helper, so the calling test goes on
    // with its next case.
    ASSERT_TRUE(position.has_value());
    EXPECT_FLOAT_EQ(position->x, x);
    EXPECT_FLOAT_EQ(position->y, y);
    EXPECT_FLOAT_EQ(position->z, z);
}

TEST(SpherePosition, ScalesEachAxisByItsMaximum) {
    // Each ratio is 1 here, so x = 1 * 4 - 2 = 2, y = 1 * 2 = 2 and z = 1 * 6 = 6. A ratio of 0
    // gives x = -2, because only x is shifted.
    expectPosition(oneRowTable(5, 3, 7, 5, 3, 7), 2, 2, 6);
    expectPosition(oneRowTable(0, 0, 0, 5, 3, 7), -2, 0, 0);
    expectPosition(oneRowTable(2.5, 1.5, 3.5, 5, 3, 7), 0, 1, 3);
    // Negative coordinates leave the box: z = -6 lies behind the background's depth.
    expectPosition(oneRowTable(-5, -3, -7, 5, 3, 7), -6, -2, -6);
}

TEST(SpherePosition, ReadsTheRowAtCurrentRow) {
    VisualizerState state = oneRowTable(5, 3, 7, 5, 3, 7);
    // The added row is all zeros and lands at x = -2, while row 0 would give (2, 2, 6), so reading
    // the wrong row shows.
    state.pointTable.push_back({2.0, 0, 0, 0});
    state.rowCount = 3;
    state.currentRow = 1;
    expectPosition(state, -2, 0, 0);
}

TEST(SpherePosition, NoneWithoutARowAtCurrentRow) {
    VisualizerState nothingLoaded;
    EXPECT_FALSE(spherePosition(nothingLoaded).has_value());

    VisualizerState state = oneRowTable(5, 3, 7, 5, 3, 7);
    // Only index 0 exists. Index 1 is past the table's end although it is below rowCount, which is
    // 2.
    for (int row : {-1, -3, 1, 2, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
        state.currentRow = row;
        EXPECT_FALSE(spherePosition(state).has_value()) << "row " << row;
    }
}

TEST(SpherePosition, AxisMaximumOfZeroGivesRatioZero) {
    expectPosition(oneRowTable(0, 3, 7, 0, 3, 7), -2, 2, 6);
    // 4 / 0 would be infinite and 0 / 0 in the case above not a number; both must end as ratio 0,
    // hence x = -2.
    expectPosition(oneRowTable(4, 3, 7, 0, 3, 7), -2, 2, 6);
    expectPosition(oneRowTable(5, 0, 0, 5, 0, 0), 2, 0, 0);
    expectPosition(oneRowTable(5, -1, 2, 5, 0, 0), 2, 0, 0);
}

TEST(SpherePosition, NonFiniteRatioCountsAsZero) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    expectPosition(oneRowTable(inf, 3, 7, 5, 3, 7), -2, 2, 6);
    expectPosition(oneRowTable(5, nan, 7, 5, 3, 7), 2, 0, 6);
    expectPosition(oneRowTable(5, 3, -inf, 5, 3, 7), 2, 2, 0);
    // Infinity over infinity is not a number, a different route to the same ratio of 0.
    expectPosition(oneRowTable(inf, 3, 7, inf, 3, 7), -2, 2, 6);
    expectPosition(oneRowTable(5, 3, 7, nan, nan, nan), -2, 0, 0);
    // 1e300 / 1e-300 overflows to infinity.
    expectPosition(oneRowTable(1e300, 3, 7, 1e-300, 3, 7), -2, 2, 6);
}

TEST(SpherePosition, HugeFiniteCoordinatesAreHeldFarAway) {
    // These values fit a double but not a float, whose largest is about 3.4e38, so the limit has
    // to apply before the result is narrowed.
    const auto position = spherePosition(oneRowTable(1e300, -1e300, 1e40, 1, 1, 1));
    ASSERT_TRUE(position.has_value());
    EXPECT_FLOAT_EQ(position->x, static_cast<float>(kFarWorldCoordinate));
    EXPECT_FLOAT_EQ(position->y, static_cast<float>(-kFarWorldCoordinate));
    EXPECT_FLOAT_EQ(position->z, static_cast<float>(kFarWorldCoordinate));
    // 4e300 and 2e308 overflow: still held.
    expectPosition(oneRowTable(std::numeric_limits<double>::max(), 0, 0, 1, 1, 1),
                   static_cast<float>(kFarWorldCoordinate), 0, 0);
}

TEST(ViewAspect, WidthOverHeightWithZeroHeightAsOne) {
    EXPECT_DOUBLE_EQ(viewAspect(1000, 960), 1000.0 / 960.0);
    // Height 0 counts as 1, which avoids a division by zero: 1000 / 1.
    EXPECT_DOUBLE_EQ(viewAspect(1000, 0), 1000.0);
}

}  // namespace
