#include <cstdio>
#include <iostream>

#include "geometry.h"
#include "ofAppGlutWindow.h"
#include "ofAppRunner.h"
#include "ofConstants.h"
#include "player/launchSettings.h"
#include "player/optionTable.h"
#include "player/registry.h"
#include "recording/offscreenRecording.h"
#include "testApp.h"

namespace {
ofAppGlutWindow window;
}

int main(int argc, char** argv) {
    // Without options this is the plain program; --help, --version and mistakes end here.
    const CommandLineOutcome commandLine = parseCommandLine(argc, argv, playerRegistry(), std::cout, std::cerr);
    if (!commandLine.run) return commandLine.status;
    // --record draws off screen, with no window and no display.
    if (recordSettings.requested()) {
        const std::string problem = recordSettingsProblem(recordSettings, launchSettings.play);
        if (!problem.empty()) {
            std::fprintf(stderr, "pathorb: %s\n", problem.c_str());
            return 2;
        }
        launchSettings.play = !recordSettings.noPlay;
        return recordOffscreen(recordSettings, new testApp());
    }
    ofSetupOpenGL(&window, kWindowWidth, kWindowHeight, OF_WINDOW);
    ofSetWindowPosition(kWindowX, kWindowY);
    ofRunApp(new testApp());
    return 0;
}
