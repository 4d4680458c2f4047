#pragma once

#include <string>

#include "commandHandling.h"
#include "ofxOscMessage.h"
#include "player/commandTable.h"

// Routing of the update hook: a message whose address starts with "/pathorb/" is the
// player's and goes to dispatchPlayerMessage; every other message goes to the core's
// handleCommand unchanged, and followCoreCommand then lets the player follow what it
// did (Start also resumes a pause; a file command names the file; a Goto after "once"
// ended leaves the player paused at that row).
//
// dispatchPlayerMessage finds the command in the registry's table, checks the arguments
// against its signature and runs its handler; the sender (the message's source address
// and port) gets /pathorb/done or /pathorb/fail, or what the handler sent itself. An
// unknown address or arguments that do not fit are refused before any handler runs.

bool isPlayerAddress(const std::string& address);
void dispatchPlayerMessage(const ofxOscMessage& message, PlayerContext& context);
void followCoreCommand(CoreCommand command, PlayerContext& context);
