#pragma once

#include "ofxOscReceiver.h"
#include "replySender.h"
#include "session.h"

// What the update hook does with messages, every frame, before the frame is drawn:
// a finished load is put in place first; then every message the receiver, the
// OSCQuery clients and the connections of OSC over TCP hold, oldest first: the player's namespace (or a pattern that
// reaches it) to the player, tagged ahead into the cue queue (each bundle kept or
// refused whole: cueCommands.h), everything else to the controller's command handler
// (its Done through coreReplies). While a load runs, the messages that depend on the
// table wait for it (as each command declares); the others are answered at once. Then
// the cues whose time has come, and the pushes. What a player message's answer sends its
// sender is charged to the session's reply budget.
void handleFrameMessages(Session& session, ofxOscReceiver& receiver, ReplySender& coreReplies);
