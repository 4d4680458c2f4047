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

// The local address the reply receiver binds: where the visualizer will send its Done
// reply. It answers on the host the address pattern names, so when targetHost is (or
// resolves to) a loopback address, that address; otherwise, and when the name does not
// resolve, the loopback address 127.0.0.1 ("localhost" gives 127.0.0.1 too).
std::string replyListenAddress(const std::string& targetHost);

// The link of this run: the defaults unless the entry point set another.
const ControllerLink& controllerLink();
void setControllerLink(const ControllerLink& link);
