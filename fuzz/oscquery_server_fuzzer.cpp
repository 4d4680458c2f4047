// Arbitrary bytes as what reaches the OSCQuery server, taken by the server's own
// handlers (oscquery/serverHandlers.h): an HTTP request as its parser reads it off the
// connection, a WebSocket text frame, or a binary frame. The published namespace holds
// a status text of the input's own bytes, as a file name of any bytes puts one there.
//
// Input: one byte choosing the handler (its value modulo 3: request, text frame,
// binary frame), one byte giving the length of the status text, that text, and the
// rest as the request or frame. An answer the server would send is checked as a client
// reads it: 500 (a handler threw) is a finding, and so is JSON that does not parse as
// UTF-8.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "oscquery/serverHandlers.h"

namespace {

namespace http = boost::beast::http;

void publishWith(PublishedValues& published, const std::string& text) {
    published.setNodes(
        {{"/pathorb/file", "s", kReadAccess, "the file", "file", NodeRange::none},
         {"/pathorb/row", "i", kReadAccess, "the row", "row", NodeRange::rows},
         {"/pathorb/seek", "f", kWriteAccess, "go to a row", "", NodeRange::rows},
         {"/pathorb/loop", "s", kReadAccess | kWriteAccess, "loop mode", "loop", NodeRange::loopWords},
         {"/pathorb/view/overlay", "T", kReadAccess | kWriteAccess, "overlay", "overlay", NodeRange::none},
         {"/pathorb/path/" + text + "/row", "i", kReadAccess, "\"" + text + "\"", "row", NodeRange::none}});
    const StatusPairs values{
        {"file", text}, {"row", int32_t{3}}, {"rows", int32_t{10}}, {"loop", text}, {"overlay", 1.0f}};
    published.publish({values, values});
}

void check(const HttpResponse& response) {
    if (response.result_int() == 500) {
        std::fprintf(stderr, "the server answered 500\n");
        std::abort();
    }
    // (A HEAD is answered without its body.)
    if (response.result_int() == 200 && !response.body().empty()) (void)nlohmann::json::parse(response.body());
}

void request(const std::string& bytes, const PublishedValues& published) {
    static const HostInfo host{"pathorb", "127.0.0.1", 12345, 12347};
    static const AllowedOrigins origins{ownOrigins("127.0.0.1", 12347), {"null"}};
    HttpRequestParser parser;
    limitRequest(parser);
    parser.eager(true);
    boost::beast::error_code error;
    parser.put(boost::asio::buffer(bytes), error);
    if (error == http::error::need_more) return;
    if (error) {
        if (const int status = statusOfReadError(error)) check(unreadableRequestResponse(status));
        return;
    }
    if (!parser.is_done()) return;
    const RequestOutcome outcome = answerHttpRequest(parser.release(), published, host, origins);
    if (!outcome.upgrade) check(outcome.response);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int handler = data[0] % 3;
    const std::size_t textSize = std::min<std::size_t>(data[1], size - 2);
    const std::string text(reinterpret_cast<const char*>(data) + 2, textSize);
    const std::string rest(reinterpret_cast<const char*>(data) + 2 + textSize, size - 2 - textSize);
    PublishedValues published;
    publishWith(published, text);
    if (handler == 0) {
        request(rest, published);
    } else if (handler == 1) {
        (void)listenChangeOfTextFrame(rest, published);
    } else {
        (void)messagesOfBinaryFrame(rest.data(), rest.size(), "127.0.0.1", 1);
    }
    return 0;
}
