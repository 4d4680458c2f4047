// The visualizer's frame loop with a command queue that can be looked at: the real
// update path (a frame's messages handled as the update hook handles them) and the real
// draw hook, in the framework's real frame cycle, but with the receiver owned here so
// that the messages it hands over and the longest its queue ever grew can be told.
//
// After every update that handled messages it writes one line to standard output:
// "handled N, peak queue M", N counting every message taken since start.
#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>

#include "frameMessages.h"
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

class FloodProbe : public testApp {
public:
    explicit FloodProbe(Session& session) : testApp(session), session(session) {}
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

    // The visualizer's own handling of a frame's messages, but from the receiver of this
    // probe.
    void update() override {
        const std::size_t before = probeReceiver.messagesTaken();
        OscReplySender replies(probeSender);
        handleFrameMessages(session, probeReceiver, replies);
        const std::size_t handled = probeReceiver.messagesTaken();
        if (handled == before) return;
        std::printf("handled %zu, peak queue %zu\n", handled, probeReceiver.peakQueueLength());
        std::fflush(stdout);
    }

private:
    Session& session;
    ofxOscReceiver probeReceiver;
    ofxOscSender probeSender;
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
