#pragma once

#include "checker.h"
#include "ofBaseApp.h"
#include "ofxOscReceiver.h"
#include "ofxOscSender.h"
#include "player/commandTable.h"
#include "player/replies.h"

// The visualizer: commands arrive on the command port and are handled in update();
// draw() shows the waiting screen until the Start command, then the animated scene.
class testApp : public ofBaseApp {
public:
    void setup() override;
    void update() override;
    void draw() override;

    void keyPressed(int key) override;
    void windowResized(int w, int h) override;
    void mouseMoved(int x, int y) override;
    void mouseDragged(int x, int y, int button) override;
    void mousePressed(int x, int y, int button) override;
    void mouseReleased(int x, int y, int button) override;

    void fillCheckerImage();
    void uploadCheckerTexture();

private:
    // What the player's commands and keys may touch, as of now.
    PlayerContext playerContext();

    ofxOscReceiver receiver;
    ofxOscSender sender;
    // Carries the /pathorb/ replies and pushes.
    UdpPlayerReplies playerReplies;
    // 256 x 256 RGB texels, row by row: the floor's texture.
    CheckerImage checkerImage = {};
};
