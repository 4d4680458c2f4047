// The visualizer's own draw hook in the framework's real frame cycle, with pixels read
// back inside each frame: the first animated frame is shown for one frame only, too
// briefly for a screenshot to catch it.
//
// The probe is the visualizer's testApp with two changes: it puts a one-row table in
// place at set-up and starts the animation from frame kFirstAnimatedFrame on (what the
// file and Start commands would do). Each checked frame's pixels are read from the back
// buffer right after the draw hook, before the runner presents or clears it. It exits
// with status 0 when every check holds and 1 otherwise, saying which on stdout.
#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>

#include "geometry.h"
#include "ofAppGlutWindow.h"
#include "ofAppRunner.h"
#include "ofConstants.h"
#include "state.h"
#include "testApp.h"

namespace {

// The runner erases frames 0 to 2 itself; frame 3 is the first it shows.
constexpr int kLastWaitingFrame = 3;
constexpr int kFirstAnimatedFrame = 4;
constexpr int kLastCheckedFrame = 6;

// Pixels in window coordinates (origin top-left): one in the waiting screen's black bar
// away from the text, and one in the background well away from floor and spheres.
constexpr int kBarX = 600;
constexpr int kBarY = 15;
constexpr int kBackgroundX = 100;
constexpr int kBackgroundY = 300;

// The lit background: 0.65 ambient grey at alpha 0.05 over black, about 8 of 255.
constexpr int kFaintGreyLow = 5;
constexpr int kFaintGreyHigh = 12;

struct Rgb {
    int red;
    int green;
    int blue;
};

Rgb readPixel(int x, int y) {
    unsigned char pixel[3] = {};
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, kWindowHeight - 1 - y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, pixel);
    return {pixel[0], pixel[1], pixel[2]};
}

bool isGrey(const Rgb& c, int low, int high) {
    return c.red == c.green && c.green == c.blue && c.red >= low && c.red <= high;
}

class FirstFramesProbe : public testApp {
public:
    using testApp::testApp;
    void setup() override {
        testApp::setup();
        // One row at the maxima: the sphere sits at (2, 2, 6), clear of the pixels read.
        visualizer.pointTable.push_back({1.0, 5.0, 3.0, 7.0});
        visualizer.rowCount = 2;
        visualizer.maxX = 5.0;
        visualizer.maxY = 3.0;
        visualizer.maxZ = 7.0;
        visualizer.playbackFps = 30.0;
    }

    void update() override {
        testApp::update();
        if (ofGetFrameNum() >= kFirstAnimatedFrame) visualizer.animationStarted = true;
    }

    void draw() override {
        testApp::draw();
        const int frame = ofGetFrameNum();
        const Rgb bar = readPixel(kBarX, kBarY);
        const Rgb background = readPixel(kBackgroundX, kBackgroundY);
        std::printf("frame %d: bar pixel %d %d %d, background pixel %d %d %d\n", frame, bar.red, bar.green, bar.blue,
                    background.red, background.green, background.blue);

        if (frame == kLastWaitingFrame) {
            expect(isGrey(bar, 0, 0), "the waiting screen's bar is black");
            expect(isGrey(background, 255, 255), "the waiting screen is white below the bar");
        } else if (frame == kFirstAnimatedFrame) {
            expect(isGrey(bar, 255, 255), "the first animated frame has no bar");
            expect(isGrey(background, 255, 255), "the first animated frame's background is opaque white");
        } else if (frame > kFirstAnimatedFrame) {
            expect(isGrey(bar, kFaintGreyLow, kFaintGreyHigh), "later frames are almost black at the top");
            expect(isGrey(background, kFaintGreyLow, kFaintGreyHigh), "later frames' background is almost black");
        }

        if (frame == kLastCheckedFrame) {
            std::printf("%s\n", failures == 0 ? "all checks hold" : "some checks failed");
            std::fflush(stdout);
            std::exit(failures == 0 ? 0 : 1);
        }
    }

private:
    void expect(bool holds, const char* what) {
        if (holds) return;
        ++failures;
        std::printf("FAILED: %s\n", what);
    }

    int failures = 0;
};

ofAppGlutWindow window;

}  // namespace

int main() {
    ofSetupOpenGL(&window, kWindowWidth, kWindowHeight, OF_WINDOW);
    ofSetWindowPosition(kWindowX, kWindowY);
    UdpPlayerReplies replies;
    Session session(visualizer, replies);
    ofRunApp(new FirstFramesProbe(session));
}
