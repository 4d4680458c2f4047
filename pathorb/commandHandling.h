#pragma once

#include "ofxOscMessage.h"
#include "pointTable.h"
#include "replySender.h"
#include "state.h"

// The controller's commands, as handleCommand recognised them.
enum class CoreCommand { none, file, start, gotoRow, fps };

// Acts on message when it is one of the controller's commands (file, Start, Goto, fps)
// and drops anything else without effect. An accepted file command sets the rate, loads
// the point file at pointFilePath and answers with a Done reply through replies.
// Returns the command accepted, if any.
CoreCommand handleCommand(const ofxOscMessage& message, VisualizerState& state, ReplySender& replies,
                          const char* pointFilePath = kPointFileName);

// Handles every message receiver holds, oldest first, until its queue is empty: those
// that arrive while it runs are handled in the same call.
template <typename Receiver>
void handleWaitingCommands(Receiver& receiver, VisualizerState& state, ReplySender& replies) {
    while (receiver.hasWaitingMessages()) {
        ofxOscMessage message;
        if (receiver.getNextMessage(&message)) handleCommand(message, state, replies);
    }
}
