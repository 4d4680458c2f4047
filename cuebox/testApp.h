#pragma once

#include "ofBaseApp.h"
#include "ofxOscReceiver.h"
#include "ofxOscSender.h"

// The controller: a console dialogue names the file and the rate, then the window's
// keys steer the visualizer.
class testApp : public ofBaseApp {
public:
    void setup() override;
    void draw() override;

private:
    ofxOscReceiver receiver;
    ofxOscSender sender;
};
