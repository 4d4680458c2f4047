#include "oscquery/queryAnswers.h"

#include <algorithm>

#include "oscText.h"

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

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// %XX as the byte it stands for; a % not followed by two hex digits stays as written.
std::string percentDecoded(const std::string& text) {
    std::string decoded;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '%' && at + 2 < text.size() && hexDigit(text[at + 1]) >= 0 && hexDigit(text[at + 2]) >= 0) {
            decoded += static_cast<char>(hexDigit(text[at + 1]) * 16 + hexDigit(text[at + 2]));
            at += 2;
        } else {
            decoded += text[at];
        }
    }
    return decoded;
}

// The target as origin-form: the scheme and host of an absolute-form target
// ("http://host:port/pathorb") left out, and a fragment, which no client should send.
std::string originForm(const std::string& target) {
    std::string form = target.substr(0, target.find('#'));
    const std::size_t scheme = form.find("://");
    if (scheme != std::string::npos && form.find('/') > scheme) {
        const std::size_t path = form.find('/', scheme + 3);
        form = path == std::string::npos ? "/" : form.substr(path);
    }
    return form;
}

bool isContainer(const nlohmann::json& node) { return !node.contains("ACCESS"); }

}  // namespace

QueryAnswer answerQuery(const std::string& target, const std::vector<QueryNode>& nodes, const LiveValues& values,
                        const HostInfo& host) {
    const std::string form = originForm(target);
    const std::size_t question = form.find('?');
    const std::string path = percentDecoded(form.substr(0, question));
    const std::string query = question == std::string::npos ? std::string() : percentDecoded(form.substr(question + 1));
    if (query == kHostInfo) return {kOk, jsonText(hostInfoJson(host))};
    if (!query.empty() && !isAttribute(query)) return {kBadRequest, validUtf8("unknown attribute " + query + "\n")};
    const std::optional<nlohmann::json> node = nodeAt(nodes, values, path);
    if (!node) return {kNotFound, validUtf8("no node at " + path + "\n")};
    if (query.empty()) return {kOk, jsonText(*node)};
    // A container has none of a method's attributes: it answers {}, as the proposal has it.
    if (!node->contains(query)) return isContainer(*node) ? QueryAnswer{kOk, "{}"} : QueryAnswer{kNoContent, {}};
    return {kOk, jsonText(nlohmann::json{{query, (*node)[query]}})};
}
