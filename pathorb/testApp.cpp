// The visualizer's hooks. Commands arrive on the command port and are handled in
// update(); draw() shows the waiting screen until the Start command, then the scene.
#include "testApp.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>

#include "commandHandling.h"
#include "loading/backgroundLoads.h"
#include "loading/heldCommands.h"
#include "ofAppRunner.h"
#include "ofClock.h"
#include "ofConstants.h"
#include "ofGraphics.h"
#include "playback.h"
#include "ports.h"
#include "replySender.h"
#include "scene.h"
#include "spherePlacement.h"
#include "state.h"

VisualizerState visualizer;

namespace {
// Loads run off the frame loop; messages wait while one runs.
BackgroundLoads loads;
HeldCommands heldCommands;
}  // namespace

void testApp::setup() {
    ofBackground(0, 0, 0);
    // The draw hook clears and repaints every frame itself.
    ofSetBackgroundAuto(false);
    ofSetVerticalSync(false);
    glClearColor(0, 0, 0, 0);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_DEPTH_TEST);

    // The receiver has said why on the error stream.
    if (!receiver.setup(kCommandPort)) std::exit(1);
    // Only once the port is bound: a peer that waits for this line may send at once.
    std::printf("listening for osc messages on port %d\n", kCommandPort);
    std::fflush(stdout);
}

// Empties the receiver's queue every frame, before the frame is drawn: a finished load
// is put in place first, and while a load runs the messages wait for it.
void testApp::update() {
    OscReplySender replies(sender);
    loads.finishLoad(visualizer, replies);
    handleCommandsAroundLoads(receiver, heldCommands, loads, [&replies](const ofxOscMessage& message) {
        handleCommand(message, visualizer, replies, kPointFileName, &loads);
    });
}

void testApp::draw() {
    const int width = ofGetWidth();
    const int height = ofGetHeight();
    drawBackground(width, height);
    if (!visualizer.animationStarted) {
        drawWaitingScreen(width);
        return;
    }

    setUpSceneLight(width, height);
    setUpSceneCamera(width, height);
    fillCheckerImage();
    uploadCheckerTexture();
    drawFloor();

    if (playbackStep(visualizer, ofGetElapsedTimeMillis())) ofResetElapsedTimeCounter();
    const CycleColour colour = cycleColour(ofGetFrameNum(), visualizer.currentRow);
    // With no row at currentRow (nothing loaded, an empty load) only the floor shows.
    if (const auto position = spherePosition(visualizer)) drawSpheres(*position, colour);
}

void testApp::keyPressed(int key) {
    // Ending the program on Escape is the runner's doing; the hook only runs exit().
    if (key == OF_KEY_ESC) exit();
}

void testApp::windowResized(int, int) {}
void testApp::mouseMoved(int, int) {}
void testApp::mouseDragged(int, int, int) {}
void testApp::mousePressed(int, int, int) {}
void testApp::mouseReleased(int, int, int) {}
