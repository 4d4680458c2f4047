#pragma once

#include <vector>

#include "checker.h"
#include "ofBaseApp.h"
#include "ofxOscReceiver.h"
#include "ofxOscSender.h"
#include "player/commandTable.h"
#include "session.h"
#include "state.h"
#include "view/stillLayer.h"

// The visualizer: commands arrive on the command port and are handled in update();
// draw() shows the waiting screen until the Start command, then the animated scene.
class testApp : public ofBaseApp {
public:
    // The session outlives the app: the runner deletes the app when it ends, and a
    // recording's output is finished after that.
    explicit testApp(Session& session) : session(session) {}
    // The session outlives the receiver it was shown.
    ~testApp() override { session.commandPort = nullptr; }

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
    void drawStillPart(int width, int height);
    // The playback step and what follows it (the clock, the named paths, the trail).
    void advancePlayback();
    void hintAtCrowdedRows() const;

    // A frame was drawn since the last update: under the clocks of elapsed time, an
    // update with no frame between (a covered or hidden window is not drawn) moves the
    // playback itself, so that the clock keeps time whether or not frames are drawn.
    bool drewSinceUpdate = true;

    Session& session;
    ofxOscReceiver receiver;
    ofxOscSender sender;
    // 256 x 256 RGB texels, row by row: the floor's texture.
    CheckerImage checkerImage = {};
    StillLayer stillLayer;
    // What this frame's still layer is drawn from (stillLayer.h); kept to reuse its memory.
    std::vector<double> stillDrawnFrom;
};

// The state the update and draw hooks share, kept at file level in the program's hooks.
extern VisualizerState visualizer;
