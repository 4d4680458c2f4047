#include "testApp.h"

// Command handling: drains the receiver every frame.
void testApp::update() {
    while (receiver.hasWaitingMessages()) {
        ofxOscMessage message;
        receiver.getNextMessage(&message);
    }
}

void testApp::loadPointTable() {}
