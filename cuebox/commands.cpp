/*
 * Builds the controller's messages: commandNamed sets the address and puts the name first, then
 * each function appends its values in order. The host is read from controllerLink() at each call.
 */
#include "commands.h"

#include "link.h"

namespace {

ofxOscMessage commandNamed(const std::string& name) {
    ofxOscMessage command;
    command.setAddress(controllerLink().targetHost);
    command.addStringArg(name);
    return command;
}

}  // namespace

ofxOscMessage fileCommand(const std::string& fileName, float rate) {
    ofxOscMessage command = commandNamed("file");
    command.addStringArg(fileName);
    command.addFloatArg(rate);
    return command;
}

ofxOscMessage startCommand() { return commandNamed("Start"); }

ofxOscMessage gotoCommand(int32_t row) {
    ofxOscMessage command = commandNamed("Goto");
    command.addIntArg(row);
    return command;
}

ofxOscMessage fpsCommand(int32_t rate) {
    ofxOscMessage command = commandNamed("fps");
    // Sent as a float, like the file command's rate; above 16777216 not every whole number
    // survives the conversion.
    command.addFloatArg(static_cast<float>(rate));
    return command;
}
