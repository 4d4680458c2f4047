// A small application of the framework whose hooks report themselves on standard output
// and whose picture is a fixed test scene, so that a test can check the frame cycle, the
// screen transform and the bitmap text from outside, as a user would see them.
//
// Usage: framework_probe SCENE PORT
//   SCENE  hooks | rect | text | noclear | autoclear
//   PORT   UDP port on which the probe's OSC receiver listens (it must stop at exit)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ofAppGlutWindow.h"
#include "ofAppRunner.h"
#include "ofBaseApp.h"
#include "ofConstants.h"
#include "ofGraphics.h"
#include "ofxOscReceiver.h"

namespace {

// Window geometry the tests look for on the screen.
constexpr int kWindowWidth = 320;
constexpr int kWindowHeight = 200;
constexpr int kWindowX = 130;
constexpr int kWindowY = 70;

// The probe says "ready WIDTHxHEIGHT" once this many frames have been displayed, well
// after the frames the runner erases itself when automatic clearing is off.
constexpr int kReadyFrame = 8;

// The hooks scene logs this many draw hooks (and the hooks around them).
constexpr int kLoggedDraws = 6;

// Where the clearing scenes draw: a red square in the frames the runner erases, a green
// one in the first frame it leaves alone.
constexpr int kErasedFrames = 3;

void say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

class ProbeApp : public ofBaseApp {
public:
    ProbeApp(std::string scene, int port) : scene(std::move(scene)), port(port) {}
    ~ProbeApp() override { say("destructor"); }

    void setup() override {
        log("setup");
        ofBackground(0, 0, 0);
        ofSetBackgroundAuto(scene != "noclear");
        if (!receiver.setup(port)) std::exit(1);
    }

    void update() override {
        log("update");
        takeMessages();
    }

    void draw() override {
        const int frame = ofGetFrameNum();
        if (scene == "hooks" && loggedDraws < kLoggedDraws) {
            ++loggedDraws;
            std::printf("draw %d\n", frame);
        }
        if (scene == "rect") drawRectangles();
        if (scene == "text") drawTexts();
        if (scene == "noclear" || scene == "autoclear") drawClearingProbe(frame);
        if (frame == kReadyFrame) {
            std::printf("ready %dx%d\n", ofGetWidth(), ofGetHeight());
            std::fflush(stdout);
        }
    }

    void exit() override { say("exit hook"); }

    void keyPressed(int key) override { std::printf("key %d\n", key); }

private:
    // Reports the first message so that a test knows datagrams are flowing in.
    void takeMessages() {
        while (receiver.hasWaitingMessages()) {
            ofxOscMessage message;
            receiver.getNextMessage(&message);
            if (!messageSeen) say("first message");
            messageSeen = true;
        }
    }

    void log(const char* hook) {
        if (scene == "hooks" && loggedDraws < kLoggedDraws) std::printf("%s\n", hook);
    }

    // Rectangles at whole-pixel coordinates, two of them touching the window's corners.
    static void drawRectangles() {
        ofSetColor(255, 0, 0);
        ofRect(17, 23, 40, 30);
        ofSetColor(0, 255, 0);
        ofRect(0, 0, 5, 4);
        ofSetColor(0, 0, 255);
        ofRect(kWindowWidth - 6, kWindowHeight - 3, 6, 3);
    }

    // The text scene; test_framework.py knows these strings and points. One text at
    // several points (the picture must only move), a text with characters the font skips
    // next to the same text without them, and a text with line breaks next to its lines
    // drawn one by one at the heights the line breaks promise.
    static void drawTexts() {
        ofSetColor(255, 255, 255);
        ofDrawBitmapString("Mg|_", 20, 30);
        ofDrawBitmapString("Mg|_", 137, 41);
        ofDrawBitmapString("Mg|_", 211, 10);
        ofDrawBitmapString("Mg|_", 250, 187);
        ofDrawBitmapString(
            "A\x01"
            "B\x1f"
            "C\xc3\xa9"
            "D\xff",
            20, 80);
        ofDrawBitmapString("ABCD", 120, 80);
        ofDrawBitmapString("E\nF\nG", 20, 120);
        ofDrawBitmapString("E", 120, 120);
        ofDrawBitmapString("F", 120, 133);
        ofDrawBitmapString("G", 120, 147);
    }

    static void drawClearingProbe(int frame) {
        if (frame < kErasedFrames) {
            ofSetColor(255, 0, 0);
            ofRect(20, 20, 40, 40);
        } else if (frame == kErasedFrames) {
            ofSetColor(0, 255, 0);
            ofRect(100, 20, 40, 40);
        }
    }

    std::string scene;
    int port;
    int loggedDraws = 0;
    bool messageSeen = false;
    ofxOscReceiver receiver;
};

ofAppGlutWindow window;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: framework_probe hooks|rect|text|noclear|autoclear PORT\n");
        return 2;
    }
    ofSetupOpenGL(&window, kWindowWidth, kWindowHeight, OF_WINDOW);
    ofSetWindowPosition(kWindowX, kWindowY);
    ofRunApp(new ProbeApp(argv[1], std::atoi(argv[2])));
}
