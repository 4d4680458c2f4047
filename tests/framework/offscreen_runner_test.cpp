// The off-screen runner from an application's side, with no display at all: the hooks in
// the window's order, the frame number and size, the simulated clock, the screen
// transform, and the frame listener seeing the frames the window would show.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "ofAppOffscreen.h"
#include "ofAppRunner.h"
#include "ofClock.h"
#include "ofFrameCapture.h"
#include "ofGraphics.h"

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr int kFrames = 8;
constexpr double kFrameRate = 30.0;
// The probe restarts the clock during this frame's update.
constexpr int kResetFrame = 5;

struct DrawnFrame {
    int frameNum;
    int width;
    int height;
    int millis;
};

std::vector<std::string> hooks;
std::vector<DrawnFrame> drawn;
std::vector<int> listened;
std::vector<bool> shown;
std::vector<ofPixels> pictures;

class ProbeApp : public ofBaseApp {
public:
    ~ProbeApp() override { hooks.push_back("destructor"); }
    void setup() override {
        hooks.push_back("setup");
        ofBackground(0, 0, 255);
        ofSetBackgroundAuto(false);
    }
    void update() override {
        hooks.push_back("update");
        if (updates++ == kResetFrame) ofResetElapsedTimeCounter();
    }
    void draw() override {
        hooks.push_back("draw");
        drawn.push_back({ofGetFrameNum(), ofGetWidth(), ofGetHeight(), ofGetElapsedTimeMillis()});
        glClear(GL_COLOR_BUFFER_BIT);
        ofSetColor(255, 0, 0);
        ofRect(10, 20, 30, 15);  // top-left corner (10, 20) in window pixels
        ofSetColor(255, 255, 255);
        ofDrawBitmapString("x", 50, 12);
    }
    void exit() override { hooks.push_back("exit"); }

private:
    int updates = 0;
};

class OffscreenRunner : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(ofSetupOffscreen(kWidth, kHeight));
        ofSetFrameListener([](int frameNum) {
            listened.push_back(frameNum);
            shown.push_back(ofFrameShown());
            ofPixels picture;
            ofReadFramePixels(picture);
            pictures.push_back(picture);
        });
        ofRunAppOffscreen(new ProbeApp(), kFrames, kFrameRate);
        ofSetFrameListener({});
    }
};

std::array<unsigned char, 3> pixel(const ofPixels& picture, int x, int y) {
    const unsigned char* p = picture.rgb.data() + (static_cast<size_t>(y) * picture.width + x) * 3;
    return {p[0], p[1], p[2]};
}

TEST_F(OffscreenRunner, HooksComeInTheWindowsOrder) {
    std::vector<std::string> expected = {"setup", "update"};
    for (int frame = 0; frame < kFrames; ++frame) {
        expected.push_back("draw");
        if (frame + 1 < kFrames) expected.push_back("update");
    }
    expected.push_back("exit");
    expected.push_back("destructor");
    EXPECT_EQ(hooks, expected);
    EXPECT_FALSE(ofOffscreenRunning());
}

TEST_F(OffscreenRunner, FramesKnowTheirNumberSizeAndSimulatedTime) {
    ASSERT_EQ(drawn.size(), static_cast<size_t>(kFrames));
    // One frame period after each frame. Update number k (from 0) runs just before frame
    // k, so the reset in update kResetFrame restarts the count at that frame.
    const int resetAtFrame = kResetFrame;
    for (int frame = 0; frame < kFrames; ++frame) {
        EXPECT_EQ(drawn[frame].frameNum, frame);
        EXPECT_EQ(drawn[frame].width, kWidth);
        EXPECT_EQ(drawn[frame].height, kHeight);
        const int since = frame < resetAtFrame ? frame : frame - resetAtFrame;
        EXPECT_EQ(drawn[frame].millis, static_cast<int>(std::floor(since * 1000.0 / kFrameRate))) << frame;
    }
}

TEST_F(OffscreenRunner, ListenerSeesWhatTheFramesShow) {
    ASSERT_EQ(listened, std::vector<int>({0, 1, 2, 3, 4, 5, 6, 7}));
    using Rgb = std::array<unsigned char, 3>;
    for (int frame = 0; frame < kFrames; ++frame) {
        const ofPixels& picture = pictures[frame];
        ASSERT_EQ(picture.width, kWidth);
        ASSERT_EQ(picture.height, kHeight);
        // The listener is told which frames the runner erased.
        EXPECT_EQ(shown[frame], frame >= 3) << frame;
        if (frame < 3) {
            // Erased by the runner to the background colour (blue) after the draw hook.
            EXPECT_EQ(pixel(picture, 15, 25), (Rgb{0, 0, 255})) << frame;
            continue;
        }
        // Window pixels, rows from the top: the rectangle spans x 10..39, y 20..34.
        EXPECT_EQ(pixel(picture, 10, 20), (Rgb{255, 0, 0})) << frame;
        EXPECT_EQ(pixel(picture, 39, 34), (Rgb{255, 0, 0})) << frame;
        // The runner's clearing left the clear colour at the background's.
        EXPECT_EQ(pixel(picture, 9, 20), (Rgb{0, 0, 255})) << frame;
        EXPECT_EQ(pixel(picture, 10, 35), (Rgb{0, 0, 255})) << frame;
        // The glyph drawn without GLUT: some white in its cell left of and above (50, 12).
        int white = 0;
        for (int y = 0; y < 14; ++y) {
            for (int x = 50; x < 58; ++x) white += pixel(picture, x, y) == Rgb{255, 255, 255};
        }
        EXPECT_GT(white, 4) << frame;
    }
}

}  // namespace
