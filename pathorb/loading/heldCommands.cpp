/*
 * Decides by address alone whether a message must wait for a running load.
 */
#include "loading/heldCommands.h"

#include "player/dispatch.h"

bool waitsForLoads(const ofxOscMessage& message, const CommandTable& commands) {
    const std::string& address = message.getAddress();
    if (!isPlayerAddress(address)) return true;
    return playerMessageWaitsForLoads(address, commands);
}
