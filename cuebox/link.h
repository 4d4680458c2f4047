#pragma once

#include <string>

// Where the controller sends its commands and listens for the visualizer's replies.
// Every command carries targetHost as its address pattern: the visualizer answers a
// file command on the host its address pattern names. The defaults are the fixed
// link the visualizer expects; the command line may change them before the
// application starts, and nothing changes them afterwards.
struct ControllerLink {
    std::string targetHost;
    int commandPort;
    int replyPort;
};

// The link of this run: the defaults unless the entry point set another.
const ControllerLink& controllerLink();
void setControllerLink(const ControllerLink& link);
