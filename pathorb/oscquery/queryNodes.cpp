#include "oscquery/queryNodes.h"

#include <algorithm>

#include "player/namespaceWords.h"

namespace {

// The player's facts a range is drawn from, by the command's or status pair's word.
struct KnownRange {
    const char* word;
    NodeRange range;
};
constexpr KnownRange kKnownRanges[] = {
    {"seek", NodeRange::rows},
    {"row", NodeRange::rows},
    {"seek/fraction", NodeRange::fraction},
    {"loop", NodeRange::loopWords},
    {"clock", NodeRange::clockWords},
    {"direction", NodeRange::directionWords},
    {"state", NodeRange::stateWords},
    {"rate", NodeRange::rate},
    {"speed", NodeRange::speed},
    {"view/trail", NodeRange::trailRows},
    {"view/camera", NodeRange::cameraWords},
    {"view/placement", NodeRange::placementWords},
    {"view/up", NodeRange::upWords},
};

NodeRange rangeOf(const std::string& word) {
    for (const KnownRange& known : kKnownRanges) {
        if (word == known.word) return known.range;
    }
    return NodeRange::none;
}

// One letter an argument; "the rest are numbers" (*) adds none: OSCQuery has no type for
// a list of any length, and the description says what follows.
std::string typeOfSignature(const std::string& signature) {
    std::string type;
    for (const char letter : signature) {
        if (letter == 'n') type += 'f';
        if (letter == 'b') type += 'T';
        if (letter == 's') type += 's';
        if (letter == 'B') type += 'b';
    }
    return type;
}

std::string typeOfValue(const ReplyValue& value) {
    if (std::holds_alternative<int32_t>(value)) return "i";
    if (std::holds_alternative<float>(value)) return "f";
    return "s";
}

std::string lastWord(const std::string& word) { return word.substr(word.rfind('/') + 1); }

// Whether a command's first argument names the thing its value is for (path/trail id n),
// so that the value is that thing's, not a status key's.
bool namesWhatItSets(const std::string& signature) {
    return signature.size() >= 2 && signature[0] == 's' && signature[1] != '[';
}

// The command a status key is the value of: the one whose word is the key, else the
// one command whose last word is ("camera": view/camera), leaving out those that name
// what they set ("trail": view/trail, not path/trail). A last word that several
// commands share ("rows": append/rows, live/rows) names none of them.
const PlayerCommand* commandOfKey(const CommandTable& commands, const std::string& key) {
    if (const PlayerCommand* exact = commands.find(kPlayerPrefix + key)) return exact;
    const PlayerCommand* found = nullptr;
    for (const PlayerCommand& command : commands.commands()) {
        if (namesWhatItSets(command.signature) || lastWord(commandWord(command.address)) != key) continue;
        if (found) return nullptr;
        found = &command;
    }
    return found;
}

// A push whose address is also a status key's path, and the status key that holds the
// push's own value: the node at that address reads that key, so that a listener there
// hears what a subscriber hears ("/pathorb/loading": the fraction read, not the 0 or 1
// of the status pair "loading").
struct PushValue {
    const char* address;
    const char* key;
    NodeRange range;
};
constexpr PushValue kPushValues[] = {{kProgressPushAddress, "progress", NodeRange::fraction}};

bool isPushValueAddress(const std::string& path) {
    return std::any_of(std::begin(kPushValues), std::end(kPushValues),
                       [&](const PushValue& push) { return path == push.address; });
}

// A read-only node's description: what the player says of the push at its address, or
// where its value comes from.
std::string statusDescription(const std::string& path, const std::string& key) {
    for (const SentMessage& sent : kPlayerSends) {
        if (path == sent.address) return sent.description;
    }
    return std::string("the status pair \"") + key + "\" (read only)";
}

}  // namespace

std::vector<QueryNode> describeNamespace(const CommandTable& commands, const StatusPairs& status,
                                         const StatusPairs& objects) {
    std::vector<QueryNode> nodes;
    for (const PlayerCommand& command : commands.commands()) {
        const std::string word = commandWord(command.address);
        nodes.push_back({command.address,
                         typeOfSignature(command.signature),
                         kWriteAccess,
                         command.description,
                         {},
                         rangeOf(word)});
    }
    for (const auto& [key, value] : status) {
        if (const PlayerCommand* command = commandOfKey(commands, key)) {
            QueryNode& node = nodes[static_cast<std::size_t>(command - commands.commands().data())];
            // A command of arguments other than the one value keeps its own type: no VALUE.
            if (node.type.size() != 1) continue;
            node.statusKey = key;
            node.access = kReadAccess | kWriteAccess;
            continue;
        }
        const std::string path = kPlayerPrefix + key;
        if (!isPushValueAddress(path)) {
            nodes.push_back({path, typeOfValue(value), kReadAccess, statusDescription(path, key), key, rangeOf(key)});
        }
        for (const PushValue& push : kPushValues) {
            if (key != push.key) continue;
            nodes.push_back(
                {push.address, typeOfValue(value), kReadAccess, statusDescription(push.address, key), key, push.range});
        }
    }
    for (const auto& [key, value] : objects) {
        nodes.push_back({kPlayerPrefix + key, typeOfValue(value), kReadAccess, "\"" + key + "\" (read only)", key,
                         NodeRange::none});
    }
    return nodes;
}
