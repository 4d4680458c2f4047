#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "oscquery/queryNodes.h"

// The OSCQuery JSON of the namespace: a tree of nodes under "/", each with FULL_PATH and,
// for a container, CONTENTS keyed by the next word of the path; a command's node has
// DESCRIPTION, ACCESS, TYPE (when it takes arguments), VALUE (when readable, from the
// live values) and RANGE (when known). Nothing here touches the player: the nodes and
// values are copies the program published.

// The node at path ("/", "/pathorb", "/pathorb/seek") with everything beneath it;
// nothing when no node is there. A trailing slash is allowed.
std::optional<nlohmann::json> nodeAt(const std::vector<QueryNode>& nodes, const LiveValues& values,
                                     const std::string& path);

// Every text the server sends is UTF-8: the status texts carry file names, which are
// bytes, so each text goes out by the rule every outgoing text follows (oscText.h: a
// byte that is no part of UTF-8 is written \xNN). jsonText is the JSON as sent.
std::string jsonText(const nlohmann::json& json);

// The JSON form of a value for a node of type tags type: [value], a flag as true/false.
nlohmann::json valueJson(const std::string& type, const ReplyValue& value);

// What HOST_INFO answers: the name, OSC over UDP at oscAddress (left out when it is
// 0.0.0.0) and oscPort, the WebSocket's port and the extensions supported.
struct HostInfo {
    std::string name;
    std::string oscAddress;  // dotted IPv4
    int oscPort = 0;
    int webSocketPort = 0;
};
nlohmann::json hostInfoJson(const HostInfo& host);
