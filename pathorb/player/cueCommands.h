#pragma once

#include <cstdint>
#include <string>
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
// ever.
//
// A bundle's cues take effect together, so they are kept or refused together, on
// arrival: refused whole when the queue cannot hold them all, or when one of them could
// not run at its tag for what is known already (a malformed pattern, an address that
// reaches no command, arguments that do not fit a command it reaches). Each command a
// refused message reaches answers /pathorb/fail at once, with its own reason or
// kRefusedWithItsBundle, as the dispatcher would answer it at the tag.

constexpr const char* kRefusedWithItsBundle = "refused with its bundle: a message of it cannot run";

void addCueCommands(CommandTable& table, CueQueue& cues);
void addCueStatus(std::vector<StatusSource>& sources, const CueQueue& cues);

// True when message is the player's and its tag lies after now: a cue to keep. The
// controller's own messages are handled on arrival whatever their tag.
bool isCue(const RoutedMessage& message, uint64_t now);

// The cues of the bundle that is arriving. The receivers hand over a bundle's messages
// one after another, each with the bundle's sender and tag, and a datagram whole within
// one taking of their messages; so a bundle is through when a message of another sender
// or tag comes, or when that taking ends (settle). Bundles of one sender and one tag
// that come one right after another are taken as one.
class ArrivingCues {
public:
    ArrivingCues(CueQueue& cues, PlayerReplies& replies) : cues(cues), replies(replies) {}

    // True when message is a cue, taken into the bundle arriving. False when it is to be
    // handled now. A message of another bundle settles the one arriving first, so that
    // whatever comes after a bundle finds it kept or refused.
    bool take(const RoutedMessage& message, uint64_t now);
    // Keeps the arriving bundle's cues in the queue, or refuses them all.
    void settle();

private:
    void refuse(const std::vector<RoutedMessage>& bundle, const std::string& reason);

    CueQueue& cues;
    PlayerReplies& replies;
    std::vector<RoutedMessage> bundle;
};
