#pragma once

#include "ofBaseApp.h"
#include "ofxOscReceiver.h"
#include "ofxOscSender.h"

// True from the visualizer's first Done reply on: from then on replies ask for S.
extern bool fileLoaded;

// The controller: a console dialogue names the file and the rate, then the window's
// keys steer the visualizer. The hooks only wire the standard streams and the OSC link
// to the dialogue, reply and key logic.
class testApp : public ofBaseApp {
public:
    void setup() override;
    void update() override;
    void draw() override;

    void windowResized(int w, int h) override;
    void keyPressed(int key) override;
    void mouseMoved(int x, int y) override;
    void mouseDragged(int x, int y, int button) override;
    void mousePressed(int x, int y, int button) override;
    void mouseReleased(int x, int y, int button) override;

    void startPrompt();

private:
    ofxOscReceiver receiver;
    ofxOscSender sender;
};
