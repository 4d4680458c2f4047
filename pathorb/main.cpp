#include "ofAppGlutWindow.h"
#include "ofAppRunner.h"
#include "ofConstants.h"
#include "geometry.h"
#include "testApp.h"

namespace {
ofAppGlutWindow window;
}

int main() {
    ofSetupOpenGL(&window, kWindowWidth, kWindowHeight, OF_WINDOW);
    ofSetWindowPosition(kWindowX, kWindowY);
    ofRunApp(new testApp());
    return 0;
}
