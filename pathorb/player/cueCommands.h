#pragma once

#include <cstdint>
#include <vector>

#include "ofxOscMessage.h"
#include "player/commandTable.h"
#include "player/cueQueue.h"
#include "player/statusReport.h"

// Cues: player messages whose bundle is tagged for a time ahead wait in the session's
// CueQueue and run, through the dispatcher, at the first frame whose time reaches the
// tag. /pathorb/cues/clear forgets them all; status counts them ("cues").
//
// A message that waits says nothing until it runs; when it runs, each command it reaches
// first sends /pathorb/cued <command> <tag> <time> (the tag and the frame's time it took
// effect, both OSC time tags) to the sender, then its own replies as ever. So does a
// player message whose tag had passed when a frame took it: it runs at once, and its
// sender learns how late. A message tagged "immediately", or sent bare, is answered as
// ever. A message the queue cannot take is refused at once: /pathorb/fail naming why.

void addCueCommands(CommandTable& table, CueQueue& cues);
void addCueStatus(std::vector<StatusSource>& sources, const CueQueue& cues);

// True when message is the player's and its tag lies after now: a cue to keep. The
// controller's own messages are handled on arrival whatever their tag.
bool isCue(const RoutedMessage& message, uint64_t now);

// Keeps message for later when it is the player's and its tag lies after now (a fail
// reply to its sender when the queue is full); false when it is to be handled now.
bool cueForLater(CueQueue& cues, const RoutedMessage& message, uint64_t now, PlayerReplies& replies);
