// Sends one OSC message through ofxOscSender, for checking the wire form against other
// OSC implementations.
//
// Usage: osc_send_tool HOST PORT ADDRESS [ARG...]
//   each ARG is i:INTEGER, f:FLOAT or s:TEXT
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ofxOscSender.h"

namespace {

bool addArgument(ofxOscMessage& message, const std::string& argument) {
    if (argument.size() < 2 || argument[1] != ':') return false;
    const std::string value = argument.substr(2);
    switch (argument[0]) {
        case 'i':
            message.addIntArg(static_cast<int32_t>(std::strtol(value.c_str(), nullptr, 10)));
            return true;
        case 'f':
            message.addFloatArg(std::strtof(value.c_str(), nullptr));
            return true;
        case 's':
            message.addStringArg(value);
            return true;
        default:
            return false;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: osc_send_tool HOST PORT ADDRESS [i:N|f:X|s:TEXT]...\n");
        return 2;
    }
    ofxOscMessage message;
    message.setAddress(argv[3]);
    for (int i = 4; i < argc; ++i) {
        if (!addArgument(message, argv[i])) {
            std::fprintf(stderr, "osc_send_tool: bad argument %s\n", argv[i]);
            return 2;
        }
    }
    ofxOscSender sender;
    if (!sender.setup(argv[1], std::atoi(argv[2]))) return 1;
    sender.sendMessage(message);
    return 0;
}
