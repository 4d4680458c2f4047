/*
 * Sorts a message once on arrival and stores the outcome with it. routeMessage decides whether the
 * address is the player's, collects the commands it reaches, and lets those decide whether the
 * message waits for a load. routingRefusal later words the outcome when no command was reached.
 */
#include "player/routedMessage.h"

#include <optional>

#include "player/addressPattern.h"
#include "player/namespaceWords.h"

namespace {

constexpr const char* kPlayerWord = "pathorb";

// The commands address reaches: its own, or those its pattern matches, in table order.
// Empty when none; fault says why when the pattern is malformed.
std::vector<const PlayerCommand*> commandsReached(const std::string& address, const CommandTable& commands,
                                                  std::string& fault) {
    std::vector<const PlayerCommand*> reached;
    // A plain address is looked up directly; only a pattern is parsed and tried against the whole
    // table.
    if (!hasPatternCharacters(address)) {
        if (const PlayerCommand* command = commands.find(address)) reached.push_back(command);
        return reached;
    }
    const std::optional<AddressPattern> pattern = AddressPattern::parse(address, fault);
    if (!pattern) return reached;
    for (const PlayerCommand& command : commands.commands()) {
        if (pattern->matches(command.address)) reached.push_back(&command);
    }
    return reached;
}

}  // namespace

bool isPlayerAddress(const std::string& address) {
    // The prefix alone is enough, so an unknown address under it is refused by the player and not
    // handed to the core.
    if (address.rfind(kPlayerPrefix, 0) == 0) return true;
    if (!hasPatternCharacters(address)) return false;
    std::string fault;
    const std::optional<AddressPattern> pattern = AddressPattern::parse(address, fault);
    // The fault is dropped here: a malformed pattern without the literal prefix is not the
    // player's.
    return pattern && pattern->firstPartMatches(kPlayerWord);
}

bool namesMainPath(const ofxOscMessage& message) {
    return message.getNumArgs() > 0 && message.getArgType(0) == OFXOSC_TYPE_STRING &&
           message.getArgAsString(0) == kMainPathId;
}

RoutedMessage routeMessage(ofxOscMessage message, const CommandTable& commands) {
    Routing routing;
    routing.forPlayer = isPlayerAddress(message.getAddress());
    if (routing.forPlayer) {
        routing.reached = commandsReached(message.getAddress(), commands, routing.fault);
        // From here one reached command that must wait is enough to make the whole message wait.
        routing.waitsForLoads = false;
        const bool mainPath = namesMainPath(message);
        for (const PlayerCommand* command : routing.reached) {
            if (command->duringLoads == DuringLoads::wait) routing.waitsForLoads = true;
            if (command->duringLoads == DuringLoads::waitWhenNamingMainPath && mainPath) {
                routing.waitsForLoads = true;
            }
        }
    }
    return RoutedMessage(std::move(message), std::move(routing));
}

std::string routingRefusal(const RoutedMessage& message) {
    const std::string& address = message.getAddress();
    // Tested first, since a malformed pattern also leaves reached empty.
    if (!message.routing.fault.empty()) return "malformed address pattern " + address + ": " + message.routing.fault;
    if (message.routing.reached.empty()) return "unknown address " + address;
    return {};
}
