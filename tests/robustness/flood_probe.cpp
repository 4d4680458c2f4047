// The visualizer's frame loop with a command queue that can be looked at: the real
// update path (every queued message through the visualizer's command handler) and the
// real draw hook, in the framework's real frame cycle, but with the receiver owned here
// so that the messages it hands over and the longest its queue ever grew can be told.
//
// After every update that handled messages it writes one line to standard output:
// "handled N, peak queue M", N counting every message taken since start.
#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>

#include "commandHandling.h"
#include "geometry.h"
#include "ofAppGlutWindow.h"
#include "ofAppRunner.h"
#include "ofConstants.h"
#include "ofGraphics.h"
#include "ofxOscReceiver.h"
#include "ofxOscSender.h"
#include "ports.h"
#include "replySender.h"
#include "state.h"
#include "testApp.h"

namespace {

// Hands the receiver's messages on and counts them.
class CountingReceiver {
public:
    explicit CountingReceiver(ofxOscReceiver& receiver) : receiver(receiver) {}
    bool hasWaitingMessages() { return receiver.hasWaitingMessages(); }
    bool getNextMessage(ofxOscMessage* message) {
        const bool taken = receiver.getNextMessage(message);
        if (taken) ++handled;
        return taken;
    }
    long handled = 0;

private:
    ofxOscReceiver& receiver;
};

class FloodProbe : public testApp {
public:
    using testApp::testApp;
    // The visualizer's own set-up, but with the receiver of this probe.
    void setup() override {
        ofBackground(0, 0, 0);
        ofSetBackgroundAuto(false);
        ofSetVerticalSync(false);
        glClearColor(0, 0, 0, 0);
        glShadeModel(GL_SMOOTH);
        glEnable(GL_DEPTH_TEST);
        std::printf("listening for osc messages on port %d\n", kCommandPort);
        std::fflush(stdout);
        if (!probeReceiver.setup(kCommandPort)) std::exit(1);
    }

    void update() override {
        const long before = counter.handled;
        OscReplySender replies(probeSender);
        handleWaitingCommands(counter, visualizer, replies);
        if (counter.handled == before) return;
        std::printf("handled %ld, peak queue %zu\n", counter.handled, probeReceiver.peakQueueLength());
        std::fflush(stdout);
    }

private:
    ofxOscReceiver probeReceiver;
    ofxOscSender probeSender;
    CountingReceiver counter{probeReceiver};
};

ofAppGlutWindow window;

}  // namespace

int main() {
    ofSetupOpenGL(&window, kWindowWidth, kWindowHeight, OF_WINDOW);
    ofSetWindowPosition(kWindowX, kWindowY);
    UdpPlayerReplies replies;
    Session session(visualizer, replies);
    ofRunApp(new FloodProbe(session));
}
