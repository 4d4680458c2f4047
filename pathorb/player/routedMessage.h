#pragma once

// A message as the update hook sorts it, once, on arrival: the core's or the player's
// (an address under "/pathorb/", or a pattern whose first part matches "pathorb": see
// dispatch.h); for the player, the commands its address reaches (its own, or those its
// pattern matches, in the table's order) or why its pattern is malformed; and whether it
// waits for a load in progress (every core command does, so that the core's order is kept
// whole; a player message when a command it reaches declares so, or declares so for the
// main path and names it; one that reaches none does not, as it is refused at once). Every later stage (the cue queue,
// the messages held while a load runs, the dispatcher) reads this and none matches the address again. The command table
// must outlive the messages routed by it (the session's does).

#include <string>
#include <utility>
#include <vector>

#include "ofxOscMessage.h"
#include "player/commandTable.h"

struct Routing {
    bool forPlayer = false;
    std::vector<const PlayerCommand*> reached;
    std::string fault;  // a malformed pattern's
    bool waitsForLoads = true;
};

struct RoutedMessage : ofxOscMessage {
    RoutedMessage() = default;
    RoutedMessage(ofxOscMessage message, Routing routing)
        : ofxOscMessage(std::move(message)), routing(std::move(routing)) {}
    Routing routing;
};

bool isPlayerAddress(const std::string& address);
// Whether message's first argument is the main path's id (kMainPathId).
bool namesMainPath(const ofxOscMessage& message);
RoutedMessage routeMessage(ofxOscMessage message, const CommandTable& commands);
// Why a player's message reaches no command (its pattern is malformed, or matches none, or
// its address is unknown), as its fail reply says it; empty when it reaches one.
std::string routingRefusal(const RoutedMessage& message);
