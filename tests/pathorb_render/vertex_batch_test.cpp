// The vertex batch and the checker texture upload against a real GL context: a GLUT
// window on the test's private X screen.
#include <GL/freeglut.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "VertexBatch.h"
#include "checker.h"
#include "testApp.h"

namespace {

// Small enough for any screen; the tests draw in its pixel coordinates.
constexpr int kWindowSize = 64;

// Pixel coordinates with the origin at the bottom-left corner, nothing lit or blended.
void loadPixelProjection() {
    // Viewport and projection span the same kWindowSize units, so one unit is one pixel and
    // whole-number corners fall on pixel edges.
    glViewport(0, 0, kWindowSize, kWindowSize);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kWindowSize, 0, kWindowSize, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // With these four off, a covered pixel takes exactly the current colour, which lets the tests
    // compare bytes for equality.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
}

// Red channel of every pixel of the back buffer, row 0 at the bottom.
std::vector<uint8_t> readRed() {
    std::vector<uint8_t> red(kWindowSize * kWindowSize);
    // The window is double-buffered and the tests never swap, so what they draw stays in the back
    // buffer.
    glReadBuffer(GL_BACK);
    // Rows must follow each other without padding. At the default alignment of 4, a kWindowSize
    // that is not a multiple of four would make GL write past the end of the vector.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWindowSize, kWindowSize, GL_RED, GL_UNSIGNED_BYTE, red.data());
    return red;
}

void setClientState(GLenum array, bool enabled) {
    if (enabled) {
        glEnableClientState(array);
    } else {
        glDisableClientState(array);
    }
}

// Each test gets a new batch, but all of them share one GL context, so SetUp puts back the state
// that an earlier test may have changed.
class VertexBatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        loadPixelProjection();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // White on the cleared black makes the red channel 255 where something was drawn and 0
        // elsewhere.
        glColor4f(1, 1, 1, 1);
        glEnableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }

    VertexBatch batch;
};

TEST_F(VertexBatchTest, StartsEmptyWithRoomForFiveThousand) {
    EXPECT_EQ(batch.getVertexCount(), 0);
    EXPECT_EQ(batch.getFloatCount(), 0);
    EXPECT_EQ(batch.getCapacity(), 5000);
}

TEST_F(VertexBatchTest, DrawQuadFillsExactlyTheRectangle) {
    // The arguments are two opposite corners, (10, 20) and (50, 40), which cover 40 by 20 pixels.
    batch.drawQuad(10, 20, 50, 40);

    EXPECT_EQ(batch.getVertexCount(), 4);
    EXPECT_EQ(batch.getFloatCount(), 12);
    // The corners zigzag as a triangle strip needs: the first three make the lower-left triangle
    // and the last three the upper-right one, sharing the edge from (50, 20) to (10, 40).
    const std::array<float, 12> strip = {10, 20, 0, 50, 20, 0, 10, 40, 0, 50, 40, 0};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(batch.getVertices()[i], strip[i]) << "float " << i;

    const std::vector<uint8_t> red = readRed();
    for (int y = 0; y < kWindowSize; ++y) {
        for (int x = 0; x < kWindowSize; ++x) {
            // The upper bounds are exclusive because a pixel is filled when its centre is covered:
            // pixel 49 has its centre at 49.5, inside, and pixel 50 at 50.5, outside.
            const bool inside = x >= 10 && x < 50 && y >= 20 && y < 40;
            ASSERT_EQ(red[y * kWindowSize + x], inside ? 255 : 0) << "pixel (" << x << ", " << y << ")";
        }
    }
}

TEST_F(VertexBatchTest, BeginDiscardsThePreviousVertices) {
    batch.drawQuad(0, 0, 1, 1);
    batch.begin(GL_POINTS);
    EXPECT_EQ(batch.getVertexCount(), 0);
    EXPECT_EQ(batch.getFloatCount(), 0);
    batch.addVertex(7, 8, 9);
    // The new vertex takes the place of the old first one, whose x was 0, rather than following
    // the four old vertices.
    EXPECT_EQ(batch.getVertices()[0], 7);
    EXPECT_EQ(batch.getFloatCount(), 3);
}

TEST_F(VertexBatchTest, GrowsByATenthKeepingEveryVertex) {
    batch.begin(GL_POINTS);
    // This fills the batch to the last place without growing it. The three values differ from
    // vertex to vertex and are exact as floats, so a lost or shifted vertex shows up in the
    // comparison at the end.
    for (int i = 0; i < 5000; ++i) batch.addVertex(i, i + 0.5f, -i);
    EXPECT_EQ(batch.getCapacity(), 5000);

    batch.addVertex(5000, 5000.5f, -5000);
    // A tenth of 5000 is 500, added only when vertex 5001 finds no room.
    EXPECT_EQ(batch.getCapacity(), 5500);
    EXPECT_EQ(batch.getVertexCount(), 5001);
    EXPECT_EQ(batch.getFloatCount(), 15003);

    // The last of these is vertex 5501, one more than 5500 holds, so the batch grows a second
    // time: 5500 + 550 = 6050.
    for (int i = 5001; i < 5501; ++i) batch.addVertex(i, i + 0.5f, -i);
    EXPECT_EQ(batch.getCapacity(), 6050);
    EXPECT_EQ(batch.getVertexCount(), 5501);
    for (int i = 0; i < 5501; ++i) {
        // The pointer is fetched after both growths, and each vertex takes three floats from it.
        const float* vertex = batch.getVertices() + 3 * i;
        ASSERT_EQ(vertex[0], static_cast<float>(i));
        ASSERT_EQ(vertex[1], i + 0.5f);
        ASSERT_EQ(vertex[2], static_cast<float>(-i));
    }
}

// Each combination of the three arrays' states before the draw comes back unchanged,
// and the vertex array is enabled afterwards, pointing at the batch's positions.
TEST_F(VertexBatchTest, RestoresTheClientArraysItFound) {
    const GLenum arrays[] = {GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_TEXTURE_COORD_ARRAY};
    for (int combination = 0; combination < 8; ++combination) {
        // Bit i of combination decides array i: combination 5, binary 101, enables the normal and
        // texture coordinate arrays and leaves the colour array off.
        for (int i = 0; i < 3; ++i) setClientState(arrays[i], (combination >> i) & 1);
        // Turned off so that finding it enabled afterwards can only be the work of drawQuad.
        glDisableClientState(GL_VERTEX_ARRAY);

        batch.drawQuad(0, 0, 4, 4);

        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(glIsEnabled(arrays[i]) == GL_TRUE, ((combination >> i) & 1) != 0)
                << "array " << i << " in combination " << combination;
        }
        EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY)) << "combination " << combination;
        // GL hands back the client address it was given, so equality shows that the batch's own
        // storage is what it points at.
        GLvoid* pointer = nullptr;
        glGetPointerv(GL_VERTEX_ARRAY_POINTER, &pointer);
        EXPECT_EQ(pointer, batch.getVertices());
    }
}

// An enabled colour array left by other drawing takes no part in the batch's draw: the
// quad shows the current colour, not the array's red.
TEST_F(VertexBatchTest, DrawsWithoutTheColourArrayItFound) {
    // GL reads client arrays at the time of the draw, so this vector has to live until drawQuad
    // has returned.
    std::vector<float> redRgba;
    for (int vertex = 0; vertex < 4; ++vertex) redRgba.insert(redRgba.end(), {1.0f, 0.0f, 0.0f, 1.0f});
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_FLOAT, 0, redRgba.data());
    // Green differs from the array's red in two channels, so the centre pixel tells which of the
    // two colours was used.
    glColor4f(0, 1, 0, 1);

    batch.drawQuad(0, 0, kWindowSize, kWindowSize);

    uint8_t pixel[3] = {};
    glReadPixels(kWindowSize / 2, kWindowSize / 2, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[1], 255);
    EXPECT_TRUE(glIsEnabled(GL_COLOR_ARRAY));
    // redRgba is destroyed at the end of the test while GL still holds its address, so the array
    // must not stay enabled.
    glDisableClientState(GL_COLOR_ARRAY);
}

TEST(CheckerTexture, UploadsTheImageToTheDefaultTextureWithItsSettings) {
    // Name 0 is GL's default texture. The upload is expected to fill it and leave it bound, which
    // the last check confirms.
    glBindTexture(GL_TEXTURE_2D, 0);
    // Set to 4, GL's default, so that the 1 read back near the end must come from the upload.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    UdpPlayerReplies replies;
    Session session(visualizer, replies);
    auto app = std::make_unique<testApp>(session);
    // The fill has to come first, since the upload sends the image it leaves in the app.
    app->fillCheckerImage();
    app->uploadCheckerTexture();

    static CheckerImage expected;
    fillCheckerboard(expected);
    static CheckerImage uploaded;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, uploaded);
    // One memcmp covers the whole image, because both copies are packed at 768 bytes a row.
    EXPECT_EQ(0, std::memcmp(expected, uploaded, sizeof expected));

    GLint value = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &value);
    EXPECT_EQ(value, 256);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &value);
    EXPECT_EQ(value, 256);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &value);
    EXPECT_EQ(value, GL_CLAMP);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &value);
    EXPECT_EQ(value, GL_CLAMP);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &value);
    EXPECT_EQ(value, GL_NEAREST);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
    EXPECT_EQ(value, GL_NEAREST);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &value);
    EXPECT_EQ(value, GL_BLEND);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &value);
    EXPECT_EQ(value, 1);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
    EXPECT_EQ(value, 0);
}

}  // namespace

// The order matters: GoogleTest takes its own flags out of argv before GLUT reads it, and the
// window must exist before the tests run, as GL calls need the current context that
// glutCreateWindow makes.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    glutInit(&argc, argv);
    // GLUT_DOUBLE provides the back buffer that the tests read from.
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA | GLUT_ALPHA | GLUT_DEPTH);
    glutInitWindowSize(kWindowSize, kWindowSize);
    glutCreateWindow("vertex batch test");
    // GLUT wants a display callback for a window. The main loop is never entered here, so an empty
    // one is enough.
    glutDisplayFunc([] {});
    return RUN_ALL_TESTS();
}
