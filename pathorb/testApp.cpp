#include "testApp.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>

#include "ofConstants.h"
#include "ofGraphics.h"
#include "ports.h"
#include "state.h"

VisualizerState visualizer;

void testApp::setup() {
    ofBackground(0, 0, 0);
    // The draw hook clears and repaints every frame itself.
    ofSetBackgroundAuto(false);
    ofSetVerticalSync(false);
    glClearColor(0, 0, 0, 0);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_DEPTH_TEST);

    std::printf("listening for osc messages on port %d\n", kCommandPort);
    std::fflush(stdout);
    if (!receiver.setup(kCommandPort)) std::exit(1);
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
