#pragma once

#include <string>

#include "ofxOscReceiver.h"
#include "ports.h"

// What the command line asked for. The defaults are the program without options: the
// command port on the loopback address, the Done reply to the reply port, waiting for a
// Start command, no file.
struct LaunchSettings {
    int port = kCommandPort;
    int replyPort = kReplyPort;  // where the file command's Done reply goes
    std::string listenAddress = ofxOscReceiver::kLoopbackAddress;
    bool portAsked = false;  // --port or --listen was given
    bool play = false;
    std::string file;  // loaded at start as by /pathorb/load when not empty

    // Commands may come from other machines: named loads stay inside the working directory.
    bool listensBeyondLoopback() const;
};

// Whether address (dotted IPv4) is one of this machine's loopback addresses; one that
// does not parse is not.
bool isLoopbackAddress(const std::string& address);
