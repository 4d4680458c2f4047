#include "ofAppGlutWindow.h"
#include "ofAppRunner.h"
#include "ofConstants.h"
#include "testApp.h"

namespace {
ofAppGlutWindow window;
}

int main() {
    ofSetupOpenGL(&window, 1000, 960, OF_WINDOW);
    ofSetWindowPosition(400, 50);
    ofRunApp(new testApp());
    return 0;
}
