#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "player/commandTable.h"
#include "player/statusReport.h"

// The /pathorb/ namespace as OSCQuery nodes, described once from the registry: one node a
// command (its address, its argument letters as OSC type tags, its description) and one
// read-only node for every status pair that no command sets ("/pathorb/row",
// "/pathorb/state", "/pathorb/rows", ...). A command whose word, or whose last word,
// is a status key ("rate", "loop", "view/camera") reads that pair as its VALUE, so it
// is read-write.
//
// Type tags: "s" a string, "n" a number as "f", "b" a flag as "T" (true or false);
// optional arguments are listed too ("s[n]" is "sf"). A command without arguments has
// no TYPE: a control surface shows it as a button. A status value's type is its own
// (i, f or s), a flag's kept "T".
//
// A push's address is its node's one meaning: "/pathorb/loading" reads the fraction
// that push sends (the status pair "progress"), not the pair "loading".
//
// RANGE where the player knows it: the rows of the table for a row, -1 (the whole path)
// to the rows for a trail, 0 to 1 for a fraction, the words the loop, clock, direction,
// state and camera take; and for a rate and the time clock's speed the span a fader
// gives (kFaderRate, kFaderSpeed: the commands take more). Elsewhere none. A range
// that follows the table's rows changes with it: its node's path is then sent to every
// WebSocket client as PATH_CHANGED, so that a surface reads its range again.

enum class NodeRange {
    none,
    rows,
    trailRows,
    fraction,
    rate,
    speed,
    loopWords,
    clockWords,
    directionWords,
    stateWords,
    cameraWords,
    placementWords,
    upWords
};
constexpr double kFaderRate = 1000.0;
constexpr double kFaderSpeed = 10.0;
inline bool followsRows(NodeRange range) { return range == NodeRange::rows || range == NodeRange::trailRows; }

// OSCQuery's ACCESS: 1 read, 2 write, 3 both.
constexpr int kReadAccess = 1;
constexpr int kWriteAccess = 2;

struct QueryNode {
    std::string path;  // "/pathorb/seek"
    std::string type;  // "f", "sf", "T"; empty without arguments
    int access = kWriteAccess;
    std::string description;
    std::string statusKey;  // the status pair that gives VALUE; empty without one
    NodeRange range = NodeRange::none;
};

// Live values by status key, as gatherStatus gives them.
using LiveValues = std::map<std::string, ReplyValue>;

// objects: the values of things that come and go (PlayerRegistry::objectValues), each a
// read-only node at its key.
std::vector<QueryNode> describeNamespace(const CommandTable& commands, const StatusPairs& status,
                                         const StatusPairs& objects = {});

// The status key that holds the table's row count: the rows' RANGE reads it.
constexpr const char* kRowsKey = "rows";
