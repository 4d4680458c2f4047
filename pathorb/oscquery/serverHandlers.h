#pragma once

#include <boost/beast/http.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ofxOscMessage.h"
#include "oscquery/allowedOrigins.h"
#include "oscquery/publishedValues.h"
#include "oscquery/queryJson.h"

// What the OSCQuery server (queryServer.h) does with what arrives, as plain functions of
// the bytes and the published namespace, so that they run without a socket. The
// server's thread calls them for every request and frame; nothing they throw may end
// the program: answerHttpRequest answers 500 for what threw, and a frame whose handler
// threw closes its connection.

using HttpRequest = boost::beast::http::request<boost::beast::http::string_body>;
using HttpResponse = boost::beast::http::response<boost::beast::http::string_body>;
using HttpRequestParser = boost::beast::http::request_parser<boost::beast::http::string_body>;

// A request whose header passes 8 KiB gets 431, one with a body past 4 KiB 413.
void limitRequest(HttpRequestParser& parser);
// The status a request that could not be read gets, or 0 for one that ended the
// connection itself (closed, timed out).
int statusOfReadError(const boost::beast::error_code& error);
// The answer of that status to a request that could not be read; it closes the connection.
HttpResponse unreadableRequestResponse(int status);

struct RequestOutcome {
    bool upgrade = false;   // a WebSocket upgrade the server accepts; no response then
    HttpResponse response;  // otherwise
};

// GET (and HEAD) of a node answer as answerQuery says; any other method 405; an upgrade
// or a request from an origin not allowed 403.
RequestOutcome answerHttpRequest(const HttpRequest& request, const PublishedValues& published, const HostInfo& host,
                                 const AllowedOrigins& origins);

// A WebSocket text frame {"COMMAND": "LISTEN" or "IGNORE", "DATA": path}: the change to
// the client's listening, and for a LISTEN the value as it stands as its first frame.
// A LISTEN of a path with no value to send (a write-only node, no node) is refused with
// a text frame {"COMMAND": "LISTEN", "DATA": path, "REFUSED": why}. Anything else (not
// such a command, longer than one path could be) is passed over.
struct ListenChange {
    enum class Kind { listen, ignore, refuse };
    Kind kind = Kind::listen;
    std::string path;
    std::shared_ptr<const std::string> firstValue;  // listen: may be null
    std::string refusal;                            // refuse: the text frame
};
std::optional<ListenChange> listenChangeOfTextFrame(const std::string& text, const PublishedValues& published);

// A WebSocket binary frame: the /pathorb/ messages of its OSC packet, sent by peerHost
// and named by that client's target (webSocketClients.h).
std::vector<ofxOscMessage> messagesOfBinaryFrame(const char* data, std::size_t size, const std::string& peerHost,
                                                 int client);

// One OSC message of node's path and value: what a listener is sent.
std::shared_ptr<const std::string> valueMessage(const QueryNode& node, const ReplyValue& value);

// The text frame that tells a client the node at path is described anew (its range).
std::string pathChangedFrame(const std::string& path);

// Frames are at most 64 KiB.
constexpr std::size_t kFrameLimit = 64 * 1024;
