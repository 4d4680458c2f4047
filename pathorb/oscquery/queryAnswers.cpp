#include "oscquery/queryAnswers.h"

#include <algorithm>

namespace {

constexpr int kOk = 200;
constexpr int kNoContent = 204;
constexpr int kBadRequest = 400;
constexpr int kNotFound = 404;
constexpr const char* kHostInfo = "HOST_INFO";

// The attributes a node may have, as the proposal names them.
constexpr const char* kAttributes[] = {"FULL_PATH", "CONTENTS",    "TYPE",     "RANGE",         "ACCESS",
                                       "VALUE",     "DESCRIPTION", "TAGS",     "EXTENDED_TYPE", "UNIT",
                                       "CRITICAL",  "CLIPMODE",    "OVERLOADS"};

bool isAttribute(const std::string& name) {
    return std::any_of(std::begin(kAttributes), std::end(kAttributes),
                       [&](const char* attribute) { return name == attribute; });
}

}  // namespace

QueryAnswer answerQuery(const std::string& target, const std::vector<QueryNode>& nodes, const LiveValues& values,
                        const HostInfo& host) {
    const std::size_t question = target.find('?');
    const std::string path = target.substr(0, question);
    const std::string query = question == std::string::npos ? std::string() : target.substr(question + 1);
    if (query == kHostInfo) return {kOk, jsonText(hostInfoJson(host))};
    if (!query.empty() && !isAttribute(query)) return {kBadRequest, validUtf8("unknown attribute " + query + "\n")};
    const std::optional<nlohmann::json> node = nodeAt(nodes, values, path);
    if (!node) return {kNotFound, validUtf8("no node at " + path + "\n")};
    if (query.empty()) return {kOk, jsonText(*node)};
    if (!node->contains(query)) return {kNoContent, {}};
    return {kOk, jsonText(nlohmann::json{{query, (*node)[query]}})};
}
