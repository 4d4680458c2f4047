// Prints the messages that ofxOscReceiver queues, one line each, for checking what other
// OSC implementations send against what the receiver makes of it.
//
// Usage: osc_receive_tool PORT COUNT
// Prints "ready" once listening, then for each of COUNT messages:
//   REMOTE-IP ADDRESS TYPES ARG...
// where TYPES are the letters i, f and s and strings are quoted, as liblo's oscdump does.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "ofxOscReceiver.h"

namespace {

char typeLetter(ofxOscArgType type) {
    switch (type) {
        case OFXOSC_TYPE_INT32:
            return 'i';
        case OFXOSC_TYPE_FLOAT:
            return 'f';
        case OFXOSC_TYPE_STRING:
            return 's';
        default:
            return '?';
    }
}

void print(const ofxOscMessage& message) {
    std::string types;
    std::string values;
    for (int i = 0; i < message.getNumArgs(); ++i) {
        const ofxOscArgType type = message.getArgType(i);
        types += typeLetter(type);
        if (type == OFXOSC_TYPE_INT32) values += " " + std::to_string(message.getArgAsInt32(i));
        if (type == OFXOSC_TYPE_FLOAT) values += " " + std::to_string(message.getArgAsFloat(i));
        if (type == OFXOSC_TYPE_STRING) values += " \"" + message.getArgAsString(i) + "\"";
    }
    std::printf("%s %s %s%s\n", message.getRemoteIp().c_str(), message.getAddress().c_str(), types.c_str(),
                values.c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: osc_receive_tool PORT COUNT\n");
        return 2;
    }
    ofxOscReceiver receiver;
    if (!receiver.setup(std::atoi(argv[1]))) return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    for (int printed = 0; printed < std::atoi(argv[2]);) {
        ofxOscMessage message;
        if (receiver.getNextMessage(&message)) {
            print(message);
            ++printed;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return 0;
}
