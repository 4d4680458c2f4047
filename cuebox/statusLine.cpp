/*
 * Builds the status text from the current link; the defaults give "sending osc messages
 * tolocalhost12345".
 */
#include "statusLine.h"

#include "ofUtils.h"
#include "link.h"

std::string statusLine() {
    const ControllerLink& link = controllerLink();
    return std::string("sending osc messages to") + link.targetHost + ofToString(link.commandPort);
}
