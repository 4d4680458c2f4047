#pragma once

#include <cstdint>
#include <string>

#include "commandHandling.h"
#include "ofxOscMessage.h"
#include "player/commandTable.h"
#include "player/routedMessage.h"

// Routing of the update hook: a message whose address starts with "/pathorb/", or is an
// OSC address pattern whose first part matches "pathorb" ("/*/ping"), is the player's and
// goes to dispatchPlayerMessage; every other message goes to the core's
// handleCommand unchanged, and followCoreCommand then lets the player follow what it
// did (Start also resumes a pause; a file command names the file; a Goto after "once"
// ended leaves the player paused at that row).
//
// dispatchPlayerMessage finds the command in the registry's table, checks the arguments
// against its signature and runs its handler; the sender (the message's source address
// and port) gets /pathorb/done or /pathorb/fail, or what the handler sent itself. An
// unknown address or arguments that do not fit are refused before any handler runs.
// An address pattern (player/addressPattern.h) runs every command it matches, in the
// table's order, each checked and answered on its own with its own word; a pattern that
// matches none is refused as an unknown address, a malformed one as such.
//
// A time-tagged message (a cue when it runs, or one whose tag had passed: cueCommands.h)
// is dispatched with its timing: each command it reaches first sends /pathorb/cued to the
// sender.

struct CueTiming {
    uint64_t tag;      // the bundle's time tag
    uint64_t applied;  // the time of the frame it runs in
};

// A message routed on arrival (routedMessage.h), as the update hook hands it on.
void dispatchRouted(const RoutedMessage& message, PlayerContext& context, const CueTiming* cue = nullptr);
// The same for a message not yet routed (keys, tests): routed here first.
void dispatchPlayerMessage(const ofxOscMessage& message, PlayerContext& context, const CueTiming* cue = nullptr);
void followCoreCommand(CoreCommand command, PlayerContext& context);
