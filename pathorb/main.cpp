#include <cstring>
#include <string>

#include "geometry.h"
#include "ofAppGlutWindow.h"
#include "ofAppRunner.h"
#include "ofConstants.h"
#include "recording/offscreenRecording.h"
#include "testApp.h"

namespace {
ofAppGlutWindow window;
}

int main(int argc, char** argv) {
    RecordSettings record;
    record.width = kWindowWidth;
    record.height = kWindowHeight;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const std::string value = argv[i + 1];
        if (name == "--record") record.out = value;
        if (name == "--frames") parseFrameCount(value, record.frames);
        if (name == "--frame-rate") parseFrameRate(value, record.framesPerSecond);
        if (name == "--size") parseFrameSize(value, record.width, record.height);
    }
    if (!record.out.empty()) return recordOffscreen(record, new testApp());

    ofSetupOpenGL(&window, kWindowWidth, kWindowHeight, OF_WINDOW);
    ofSetWindowPosition(kWindowX, kWindowY);
    ofRunApp(new testApp());
    return 0;
}
