#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ofxOscMessage.h"
#include "ofxOscReceiver.h"
#include "player/replies.h"
#include "ports.h"

// A message the command line asks to run at start (startup.h), and the words that asked
// for it ("--rate 30", a FILE), for the line that says why it was refused.
struct StartMessage {
    std::string origin;
    ofxOscMessage message;
};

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
    bool fileNamed = false;
    // Run at start, in order, after file is loaded and --play applied.
    std::vector<StartMessage> startMessages;

    // Senders taken as from another machine wherever they are (an extension's clients,
    // whom any program or page may be); unset: none.
    std::function<bool(const ReplyTarget&)> remoteWherever;

    // Commands may come from other machines: named loads stay inside the working directory.
    bool listensBeyondLoopback() const;
    // Whether sender is one of remoteWherever's.
    bool takesAsRemoteWherever(const ReplyTarget& sender) const;
    // Whether sender is taken as another machine: not on loopback, or one of those above.
    // Such a sender is told no line of a file on this machine.
    bool isRemoteSender(const ReplyTarget& sender) const;
};

// Whether address (dotted IPv4) is one of this machine's loopback addresses; one that
// does not parse is not.
bool isLoopbackAddress(const std::string& address);
