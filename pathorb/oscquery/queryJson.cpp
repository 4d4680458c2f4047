/*
 * Turns the published nodes and live values into the JSON that queries are answered with, keeping
 * no state between calls. nodeAt has the tree built afresh from the flat node list, walks down it
 * by the words of the path and moves out the part it reaches. While the tree is built, values and
 * ranges are worked out from the same set of live values, so they agree with each other. jsonText
 * is the last step, where texts are made valid UTF-8 and the JSON becomes a string.
 */
#include "oscquery/queryJson.h"

#include "oscText.h"
#include "player/playerState.h"
#include "view/viewSettings.h"

namespace {

using nlohmann::json;

constexpr const char* kFullPath = "FULL_PATH";
constexpr const char* kContents = "CONTENTS";
constexpr const char* kEveryAddress = "0.0.0.0";

// The words of a path: "/pathorb/seek/fraction" gives pathorb, seek, fraction.
std::vector<std::string> wordsOf(const std::string& path) {
    // Empty pieces are skipped: "/" gives no words, and "/pathorb//seek/" gives the same two as
    // "/pathorb/seek".
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start < path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::size_t end = slash == std::string::npos ? path.size() : slash;
        if (end > start) words.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

// The path of the first count words, so count must not exceed their number: of pathorb, seek,
// fraction, a count of 2 gives "/pathorb/seek" and 0 gives "/".
std::string joined(const std::vector<std::string>& words, std::size_t count) {
    std::string path;
    for (std::size_t index = 0; index < count; ++index) path += "/" + words[index];
    return path.empty() ? "/" : path;
}

// A missing row count, or one that is not an integer, counts as 0 rows.
int rowsOf(const LiveValues& values) {
    const auto found = values.find(kRowsKey);
    if (found == values.end()) return 0;
    const auto* rows = std::get_if<int32_t>(&found->second);
    return rows ? *rows : 0;
}

// The array holds a single object, as in [{"VALS": ["waiting", "playing", "paused", "ended"]}].
json wordsRange(std::initializer_list<const char*> words) { return json::array({{{"VALS", words}}}); }

std::optional<json> rangeJson(NodeRange range, const LiveValues& values) {
    switch (range) {
        case NodeRange::rows:
            // Rows count from 0, so 5 rows give 0 to 4; an empty table gives 0 to 0, not a MAX
            // below MIN.
            return json::array({{{"MIN", 0}, {"MAX", std::max(rowsOf(values) - 1, 0)}}});
        case NodeRange::trailRows:
            // Here the top is the row count itself: 5 rows give -1 to 5.
            return json::array({{{"MIN", -1}, {"MAX", std::max(rowsOf(values), 0)}}});
        case NodeRange::fraction:
            return json::array({{{"MIN", 0.0}, {"MAX", 1.0}}});
        case NodeRange::rate:
            return json::array({{{"MIN", 0.0}, {"MAX", kFaderRate}}});
        case NodeRange::speed:
            return json::array({{{"MIN", 0.0}, {"MAX", kFaderSpeed}}});
        case NodeRange::cameraWords:
            return wordsRange({cameraModeName(CameraMode::fixed), cameraModeName(CameraMode::orbit),
                               cameraModeName(CameraMode::follow), cameraModeName(CameraMode::fit)});
        case NodeRange::placementWords:
            return wordsRange({placementRuleName(PlacementRule::core), placementRuleName(PlacementRule::fit)});
        case NodeRange::upWords:
            return wordsRange({upAxisName(UpAxis::y), upAxisName(UpAxis::z)});
        case NodeRange::loopWords:
            return wordsRange(
                {loopModeName(LoopMode::loop), loopModeName(LoopMode::once), loopModeName(LoopMode::pingpong)});
        case NodeRange::clockWords:
            return wordsRange(
                {clockModeName(ClockMode::frames), clockModeName(ClockMode::exact), clockModeName(ClockMode::time)});
        case NodeRange::directionWords:
            return wordsRange({directionName(Direction::forward), directionName(Direction::backward)});
        case NodeRange::stateWords:
            return wordsRange({"waiting", "playing", "paused", "ended"});
        case NodeRange::none:
            break;
    }
    return std::nullopt;
}

// Adds to a node already in the tree and leaves its FULL_PATH and CONTENTS alone. ACCESS is
// written for each described node because answerQuery knows a container by its absence.
void describeInto(json& node, const QueryNode& query, const LiveValues& values) {
    node["DESCRIPTION"] = query.description;
    node["ACCESS"] = query.access;
    if (!query.type.empty()) node["TYPE"] = query.type;
    if (!query.statusKey.empty()) {
        // Without a live value for the key, the node goes out with no VALUE rather than a null
        // one.
        const auto value = values.find(query.statusKey);
        if (value != values.end()) node["VALUE"] = valueJson(query.type, value->second);
    }
    if (const auto range = rangeJson(query.range, values)) node["RANGE"] = *range;
}

// The whole tree, containers made as the paths need them.
json wholeTree(const std::vector<QueryNode>& nodes, const LiveValues& values) {
    json root = {{kFullPath, "/"}, {kContents, json::object()}};
    for (const QueryNode& query : nodes) {
        const std::vector<std::string> words = wordsOf(query.path);
        json* node = &root;
        for (std::size_t depth = 0; depth < words.size(); ++depth) {
            json& contents = (*node)[kContents];
            // A node made earlier is kept, so "/pathorb/seek" and "/pathorb/seek/fraction" may
            // come in either order.
            if (!contents.contains(words[depth])) contents[words[depth]] = {{kFullPath, joined(words, depth + 1)}};
            node = &contents[words[depth]];
            // CONTENTS is given just to a node with a further word below it, so a leaf has none. A
            // command with nodes beneath it ends up with both CONTENTS and ACCESS.
            if (depth + 1 < words.size() && !node->contains(kContents)) (*node)[kContents] = json::object();
        }
        describeInto(*node, query, values);
    }
    return root;
}

}  // namespace

namespace {

// The texts of value, keys and strings alike, by the one rule of outgoing texts.
json withValidTexts(const json& value) {
    if (value.is_string()) return validUtf8(value.get<std::string>());
    if (value.is_array()) {
        json array = json::array();
        for (const json& element : value) array.push_back(withValidTexts(element));
        return array;
    }
    // Numbers, booleans and null hold no text and pass unchanged.
    if (!value.is_object()) return value;
    json object = json::object();
    for (const auto& [key, element] : value.items()) object[validUtf8(key)] = withValidTexts(element);
    return object;
}

}  // namespace

// The replacing handler is never needed after the rule; it keeps a dump from throwing.
std::string jsonText(const json& value) {
    return withValidTexts(value).dump(-1, ' ', false, json::error_handler_t::replace);
}

// A string stays a string whatever the type says. Numbers go through double, which holds each
// int32 and float exactly, and the type then picks the form: an integer 1 becomes [true] for "T",
// [1] for "i" and [1.0] for "f".
json valueJson(const std::string& type, const ReplyValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) return json::array({*text});
    const double number =
        std::holds_alternative<int32_t>(value) ? std::get<int32_t>(value) : static_cast<double>(std::get<float>(value));
    if (type == "T") return json::array({number != 0});
    if (type == "i") return json::array({static_cast<int32_t>(number)});
    return json::array({number});
}

std::optional<json> nodeAt(const std::vector<QueryNode>& nodes, const LiveValues& values, const std::string& path) {
    json tree = wholeTree(nodes, values);
    json* node = &tree;
    for (const std::string& word : wordsOf(path)) {
        // Tested before the step down, since operator[] would add a missing word as null instead
        // of failing. A node without CONTENTS has nothing below it.
        if (!node->contains(kContents) || !(*node)[kContents].contains(word)) return std::nullopt;
        node = &(*node)[kContents][word];
    }
    // The tree dies with this call, so the part found is moved out, which spares a deep copy.
    return std::move(*node);
}

json hostInfoJson(const HostInfo& host) {
    // An attribute marked false here is still a known name to answerQuery: TAGS of a command gives
    // 204, not 400. LISTEN and PATH_CHANGED are the WebSocket's part.
    json extensions = {{"ACCESS", true},      {"VALUE", true},          {"RANGE", true},        {"DESCRIPTION", true},
                       {"TAGS", false},       {"EXTENDED_TYPE", false}, {"UNIT", false},        {"CRITICAL", false},
                       {"CLIPMODE", false},   {"OVERLOADS", false},     {"LISTEN", true},       {"PATH_CHANGED", true},
                       {"PATH_ADDED", false}, {"PATH_REMOVED", false},  {"PATH_RENAMED", false}};
    json info = {{"NAME", host.name},
                 {"OSC_PORT", host.oscPort},
                 {"OSC_TRANSPORT", "UDP"},
                 {"WS_PORT", host.webSocketPort},
                 {"EXTENSIONS", extensions}};
    // Listening on every address names none: a client then sends OSC to the host it
    // asked over HTTP, as the proposal has it for a missing OSC_IP.
    if (host.oscAddress != kEveryAddress) info["OSC_IP"] = host.oscAddress;
    return info;
}
