#include "ofAppGlutWindow.h"
#include "ofAppRunner.h"
#include "ofConstants.h"
#include "testApp.h"

namespace {
ofAppGlutWindow window;
}

int main() {
    ofSetupOpenGL(&window, 520, 240, OF_WINDOW);
    ofSetWindowPosition(600, 50);
    ofRunApp(new testApp());
    return 0;
}
