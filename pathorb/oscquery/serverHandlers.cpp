/*
 * Turns HTTP requests and WebSocket frames into answers, keeping no state between calls. A request
 * must first pass the host check; it is then either an upgrade, which its origin decides, or a
 * query over the published nodes and values. A text frame becomes a change to a client's
 * listening, checked against the same published nodes, and a binary frame becomes the OSC messages
 * meant for the player.
 */
#include "oscquery/serverHandlers.h"

#include <boost/beast/websocket.hpp>
#include <cstdio>
#include <exception>

#include "ofxOscDecoder.h"
#include "ofxOscEncoder.h"
#include "oscquery/queryAnswers.h"
#include "oscquery/webSocketClients.h"
#include "player/namespaceWords.h"

namespace {

namespace beast = boost::beast;
namespace http = beast::http;

// limitRequest sets these two on the parser; a request past one fails with the matching Beast
// error, which statusOfReadError turns into 431 or 413.
constexpr std::size_t kHeaderLimit = 8 * 1024;
constexpr std::size_t kBodyLimit = 4 * 1024;
// A LISTEN or IGNORE names one path: a longer text frame is none.
constexpr std::size_t kMostCommandBytes = 4 * 1024;
constexpr const char* kServerName = "pathorb";
constexpr int kForbidden = 403;
constexpr int kServerError = 500;
constexpr unsigned kHttp11 = 11;

HttpResponse responseOf(unsigned version, int status, std::string body, bool keepAlive) {
    HttpResponse response{static_cast<http::status>(status), version};
    response.set(http::field::server, kServerName);
    // A 204 has no body by HTTP's rules, so it gets no content type either.
    if (status != 204) {
        response.set(http::field::content_type, status == 200 ? "application/json" : "text/plain");
        response.body() = std::move(body);
    }
    response.keep_alive(keepAlive);
    // Works out Content-Length from the body, so it must come after the body is set.
    response.prepare_payload();
    return response;
}

std::optional<std::string> hostOf(const HttpRequest& request) {
    const auto found = request.find(http::field::host);
    if (found == request.end()) return std::nullopt;
    return std::string(found->value());
}

std::optional<std::string> originOf(const HttpRequest& request) {
    const auto found = request.find(http::field::origin);
    if (found == request.end()) return std::nullopt;
    return std::string(found->value());
}

HttpResponse answerReadable(const HttpRequest& request, const PublishedValues& published, const HostInfo& host) {
    const bool keepAlive = request.keep_alive();
    if (request.method() != http::verb::get && request.method() != http::verb::head) {
        auto response = responseOf(request.version(), 405, "GET only\n", keepAlive);
        response.set(http::field::allow, "GET, HEAD");
        return response;
    }
    const QueryAnswer answer = answerQuery(std::string(request.target()), published.nodes(), published.values(), host);
    auto response = responseOf(request.version(), answer.status, answer.body, keepAlive);
    // Cleared only after responseOf has set Content-Length, so a HEAD still tells the length a GET
    // would have.
    if (request.method() == http::verb::head) response.body().clear();
    return response;
}

ListenChange refusedListen(const std::string& path, const std::string& why) {
    const nlohmann::json frame = {{"COMMAND", "LISTEN"}, {"DATA", path}, {"REFUSED", why}};
    return {ListenChange::Kind::refuse, path, nullptr, jsonText(frame)};
}

}  // namespace

void limitRequest(HttpRequestParser& parser) {
    parser.header_limit(kHeaderLimit);
    parser.body_limit(kBodyLimit);
}

int statusOfReadError(const beast::error_code& error) {
    // The client closed its side, between requests or in one: it reads no answer.
    if (error == http::error::end_of_stream || error == http::error::partial_message) return 0;
    // The two limits belong to the same error category as every other HTTP parse error, so they
    // must be tested before the category is, or they would come out as 400. An error of another
    // category, such as a socket's, gets 0.
    if (error == http::error::header_limit) return 431;
    if (error == http::error::body_limit) return 413;
    if (error.category() == http::make_error_code(http::error::bad_method).category()) return 400;
    return 0;
}

HttpResponse unreadableRequestResponse(int status) {
    // Answered as HTTP/1.1 because the request's own version may not have been read.
    return responseOf(kHttp11, status, http::obsolete_reason(static_cast<http::status>(status)).to_string() + "\n",
                      false);
}

RequestOutcome answerHttpRequest(const HttpRequest& request, const PublishedValues& published, const HostInfo& host,
                                 const AllowedOrigins& origins) {
    const std::optional<std::string> origin = originOf(request);
    // Comes before the upgrade and the query, so a request for a host not allowed gets neither,
    // whatever its origin.
    if (!hostAllowed(origins, hostOf(request))) {
        return {false, responseOf(request.version(), kForbidden, "host not allowed\n", false)};
    }
    const bool allowed = originAllowed(origins, origin);
    if (beast::websocket::is_upgrade(request)) {
        if (allowed) return {true, {}};
        return {false, responseOf(request.version(), kForbidden, "origin not allowed\n", false)};
    }
    // A plain request from an origin not allowed is still answered, but without the header at the
    // end, and a browser then keeps the answer from the page.
    RequestOutcome outcome;
    try {
        outcome.response = answerReadable(request, published, host);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "pathorb: oscquery: %s\n", error.what());
        outcome.response = responseOf(request.version(), kServerError, "the server failed\n", false);
    }
    if (origin && allowed) {
        outcome.response.set(http::field::access_control_allow_origin, *origin);
        // The answer names the origin that asked, so a cache must not hand it to another.
        outcome.response.set(http::field::vary, "Origin");
    }
    return outcome;
}

std::optional<ListenChange> listenChangeOfTextFrame(const std::string& text, const PublishedValues& published) {
    if (text.size() > kMostCommandBytes) return std::nullopt;
    // With exceptions off, text that is not JSON gives a discarded value, which is no object and
    // so is passed over by the next test.
    const nlohmann::json request = nlohmann::json::parse(text, nullptr, false);
    if (!request.is_object() || !request.contains("COMMAND") || !request.contains("DATA")) return std::nullopt;
    if (!request["COMMAND"].is_string() || !request["DATA"].is_string()) return std::nullopt;
    const std::string word = request["COMMAND"];
    const std::string path = request["DATA"];
    // Needs no node at that path, so a client can still drop a path whose node is no longer
    // published.
    if (word == "IGNORE") return ListenChange{ListenChange::Kind::ignore, path, nullptr, {}};
    if (word != "LISTEN") return std::nullopt;
    // Only a node's path is kept, so that a client's list has a bound; the value as it
    // stands goes first, so that a fader shows it before it moves.
    const LiveValues values = published.values();
    for (const QueryNode& node : published.nodes()) {
        if (node.path != path) continue;
        if (node.statusKey.empty()) return refusedListen(path, "it is write only: it has no value to send");
        const auto value = values.find(node.statusKey);
        // A node that has a status key but no value yet is listened to all the same, with a null
        // first value.
        return ListenChange{
            ListenChange::Kind::listen, path, value == values.end() ? nullptr : valueMessage(node, value->second), {}};
    }
    return refusedListen(path, "no node has this path");
}

std::vector<ofxOscMessage> messagesOfBinaryFrame(const char* data, std::size_t size, const std::string& peerHost,
                                                 int client) {
    // The client's number travels as the port of the sender, which webSocketClientOf turns back
    // into the number when a reply is routed.
    std::vector<ofxOscMessage> messages =
        decodeOscDatagram(data, size, peerHost, webSocketTargetPort(client), kPlayerPrefix);
    std::vector<ofxOscMessage> ours;
    for (ofxOscMessage& message : messages) {
        // rfind from position 0 matches only at the start, so an address holding the prefix
        // further on is dropped.
        if (message.getAddress().rfind(kPlayerPrefix, 0) == 0) ours.push_back(std::move(message));
    }
    return ours;
}

std::shared_ptr<const std::string> valueMessage(const QueryNode& node, const ReplyValue& value) {
    ofxOscMessage message;
    message.setAddress(node.path);
    // valueJson gives an array, and its first element is what is sent. Its JSON kind decides
    // first: a boolean or a string goes as such whatever the node's type, and of the rest type "i"
    // goes as an int and everything else as a float.
    const nlohmann::json json = valueJson(node.type, value)[0];
    if (json.is_boolean()) {
        message.addBoolArg(json.get<bool>());
    } else if (json.is_string()) {
        message.addStringArg(json.get<std::string>());
    } else if (node.type == "i") {
        message.addIntArg(json.get<int32_t>());
    } else {
        message.addFloatArg(json.get<float>());
    }
    std::string bytes(kFrameLimit, '\0');
    // Cut down to the length encoded; the buffer starts at the most a frame may hold.
    bytes.resize(encodeOscMessage(message, bytes.data(), bytes.size()));
    return std::make_shared<const std::string>(std::move(bytes));
}

std::string pathChangedFrame(const std::string& path) {
    return jsonText(nlohmann::json{{"COMMAND", "PATH_CHANGED"}, {"DATA", path}});
}
