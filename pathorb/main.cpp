#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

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

bool displayOpens() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    XCloseDisplay(display);
    return true;
}

// freeglut's own line for a missing display ("failed to open display ''") says nothing
// of what to do; this line before it does.
void sayNoDisplay() {
    const char* name = std::getenv("DISPLAY");
    const std::string which =
        name && *name ? std::string("DISPLAY=") + name + " cannot be opened" : "DISPLAY is not set";
    std::fprintf(stderr,
                 "pathorb: no display found (%s): the window needs an X display; --record OUT --frames N draws "
                 "off screen and needs none\n",
                 which.c_str());
}
}  // namespace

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
    if (!displayOpens()) sayNoDisplay();
    ofSetupOpenGL(&window, kWindowWidth, kWindowHeight, OF_WINDOW);
    ofSetWindowPosition(kWindowX, kWindowY);
    ofRunApp(new testApp(session));
    return 0;
}
