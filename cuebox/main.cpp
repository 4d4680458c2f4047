/*
 * Settles the link from the command line first, since testApp::setup() reads it, then opens the
 * window and enters the frame loop, which takes ownership of the application and does not return.
 */
#include <iostream>

#include "commandLine.h"
#include "link.h"
#include "ofAppGlutWindow.h"
#include "ofAppRunner.h"
#include "ofConstants.h"
#include "settings.h"
#include "testApp.h"

namespace {
ofAppGlutWindow window;
}

int main(int argc, char** argv) {
    ControllerLink link = controllerLink();
    if (const auto status = parseCommandLine(argc, argv, link, std::cout, std::cerr)) return *status;
    setControllerLink(link);

    ofSetupOpenGL(&window, kWindowWidth, kWindowHeight, OF_WINDOW);
    ofSetWindowPosition(kWindowX, kWindowY);
    ofRunApp(new testApp());
    return 0;
}
