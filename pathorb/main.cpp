#include <cstdio>
#include <iostream>

#include "geometry.h"
#include "ofAppGlutWindow.h"
#include "ofAppRunner.h"
#include "ofConstants.h"
#include "player/optionTable.h"
#include "recording/offscreenRecording.h"
#include "session.h"
#include "testApp.h"

namespace {
ofAppGlutWindow window;
}

int main(int argc, char** argv) {
    // The run's one session; a window's run ends in exit(), which leaves it standing.
    UdpPlayerReplies replies;
    Session session(visualizer, replies);
    // Without options this is the plain program; --help, --version and mistakes end here.
    const CommandLineOutcome commandLine = parseCommandLine(argc, argv, session.registry, std::cout, std::cerr);
    if (!commandLine.run) return commandLine.status;
    // --record draws off screen, with no window and no display.
    const RecordSettings& record = session.record;
    if (record.requested()) {
        const std::string problem = recordSettingsProblem(record, session.launch.play);
        if (!problem.empty()) {
            std::fprintf(stderr, "pathorb: %s\n", problem.c_str());
            return 2;
        }
        session.launch.play = !record.noPlay;
        return recordOffscreen(record, session.capture, new testApp(session));
    }
    ofSetupOpenGL(&window, kWindowWidth, kWindowHeight, OF_WINDOW);
    ofSetWindowPosition(kWindowX, kWindowY);
    ofRunApp(new testApp(session));
    return 0;
}
