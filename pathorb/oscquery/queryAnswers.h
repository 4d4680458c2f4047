#pragma once

#include <string>
#include <vector>

#include "oscquery/queryJson.h"
#include "oscquery/queryNodes.h"

// What an HTTP GET of the namespace answers, as a plain function of the request target
// ("/pathorb/seek", "/pathorb/row?VALUE", "/?HOST_INFO"; also in absolute form,
// "http://host:port/pathorb", percent-encoded, a fragment left out) and the published
// nodes and values:
//   200 and the node's JSON (the whole tree from "/");
//   200 and {"ATTRIBUTE": ...} for a query of one attribute the node has;
//   204 for an attribute the proposal names that this node lacks (VALUE of a command),
//   200 and {} for one a container lacks (TYPE of /pathorb/view);
//   200 and the host's description for HOST_INFO, on any path;
//   400 for an attribute nobody names, 404 for a path with no node.
struct QueryAnswer {
    int status = 200;
    std::string body;  // JSON; a short text for an error; empty for 204
};

QueryAnswer answerQuery(const std::string& target, const std::vector<QueryNode>& nodes, const LiveValues& values,
                        const HostInfo& host);
