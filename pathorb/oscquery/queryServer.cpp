/*
 * Answers HTTP queries and WebSocket traffic from one acceptor, with the sessions run by the
 * single thread that start() launches. accept() gives an admitted socket an HttpSession, which
 * goes round read, onRequest and reply; an upgrade request moves the socket into a
 * WebSocketSession, which reads frames and queues writes. Calls from outside reach the sessions by
 * posting to io, while closed is shared under a lock and port is atomic. A session lives as long
 * as a pending handler holds it. On destruction the change callback must be detached and the
 * thread joined before Impl goes.
 */
#include "oscquery/queryServer.h"

#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "ofxOscDecoder.h"
#include "ofxOscEncoder.h"
#include "oscquery/queryAnswers.h"
#include "player/namespaceWords.h"

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

constexpr std::size_t kHeaderLimit = 8 * 1024;
constexpr std::size_t kBodyLimit = 4 * 1024;
// Bounds an incoming message and also sizes the buffer that valueMessage encodes into.
constexpr std::size_t kFrameLimit = 64 * 1024;
// A LISTEN or IGNORE names one path: a longer text frame is none.
constexpr std::size_t kMostCommandBytes = 4 * 1024;
constexpr std::size_t kMostWaitingFrames = 1024;
// HTTP and WebSocket sessions are counted together.
constexpr std::size_t kMostConnections = 256;
// Started afresh for each read and each reply, so a kept-alive connection that sends no further
// request ends after this time too.
constexpr auto kRequestTime = std::chrono::seconds(10);
constexpr const char* kServerName = "pathorb";

}  // namespace

struct QueryServer::Impl {
    Impl(PublishedValues& published, WebSocketInbox& inbox) : published(published), inbox(inbox) {}

    PublishedValues& published;
    WebSocketInbox& inbox;
    HostInfo host;
    // 0 until start() has bound the acceptor; atomic, as boundPort() reads it without going
    // through io.
    std::atomic<int> port{0};
    std::size_t connections = 0;  // the server's thread only, as the two that follow
    int nextClient = 1;
    struct WebSocketSession;
    // Weak, so that an entry does not keep a session alive: its pending handlers do.
    std::map<int, std::weak_ptr<WebSocketSession>> clients;
    std::mutex closedLock;
    // Filled by forgetClient on the server's thread and emptied by takeClosedClients, both under
    // closedLock.
    std::vector<ReplyTarget> closed;
    // Last, so that the sessions its pending work holds go before what they count on.
    net::io_context io{1};
    tcp::acceptor acceptor{io};
    std::thread thread;

    void accept();
    void broadcastChanges();
    void forgetClient(int client, const std::string& host);
};

namespace {

using Impl = QueryServer::Impl;

http::response<http::string_body> responseOf(unsigned version, int status, std::string body, bool keepAlive) {
    http::response<http::string_body> response{static_cast<http::status>(status), version};
    response.set(http::field::server, kServerName);
    if (status != 204) {
        response.set(http::field::content_type, status == 200 ? "application/json" : "text/plain");
        response.body() = std::move(body);
    }
    // Pages served from elsewhere (a control page opened from a file) may read the tree.
    response.set(http::field::access_control_allow_origin, "*");
    response.keep_alive(keepAlive);
    // Works out Content-Length from the body, so the body has to be in place by now.
    response.prepare_payload();
    return response;
}

// The status a request that could not be read gets, or 0 for one that ended the
// connection itself (closed, timed out).
int statusOfReadError(const beast::error_code& error) {
    // The two limits belong to the same error category that is tested last, so they must be picked
    // out before it or they would come back as 400.
    if (error == http::error::header_limit) return 431;
    if (error == http::error::body_limit) return 413;
    if (error.category() == http::make_error_code(http::error::bad_method).category()) return 400;
    return 0;
}

}  // namespace

struct Impl::WebSocketSession : std::enable_shared_from_this<Impl::WebSocketSession> {
    WebSocketSession(Impl& server, tcp::socket socket, int client)
        : server(server), ws(std::move(socket)), client(client) {
        // The HttpSession that gave up this socket takes its own count off when it is destroyed,
        // so the socket is counted again here.
        ++server.connections;
    }
    ~WebSocketSession() { --server.connections; }

    Impl& server;
    websocket::stream<beast::tcp_stream> ws;
    int client;
    std::string peerHost;
    beast::flat_buffer buffer;
    std::set<std::string> listening;
    // The front entry is the frame being written. It stays until the write ends, because
    // async_write refers to its bytes and does not copy them.
    std::deque<std::pair<std::shared_ptr<const std::string>, bool>> waiting;  // bytes, binary
    // True from the finished handshake until end(); send() drops frames at other times.
    bool open = false;

    void accept(http::request<http::string_body> request) {
        beast::error_code error;
        peerHost = beast::get_lowest_layer(ws).socket().remote_endpoint(error).address().to_string();
        // The WebSocket stream brings its own timeouts, set on the next line, and Beast wants the
        // TCP stream's timer off while they are in use.
        beast::get_lowest_layer(ws).expires_never();
        ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
        ws.read_message_max(kFrameLimit);
        ws.async_accept(request, [self = shared_from_this()](beast::error_code error) {
            // open is still false here, so end() does nothing and the session goes with this
            // handler.
            if (error) return self->end();
            self->open = true;
            self->server.clients[self->client] = self;
            self->read();
        });
    }

    void read() {
        ws.async_read(buffer, [self = shared_from_this()](beast::error_code error, std::size_t) {
            if (error) return self->end();
            if (self->ws.got_text()) {
                self->command(beast::buffers_to_string(self->buffer.data()));
            } else {
                self->oscPacket();
            }
            // A read appends to the buffer, so the handled message is cleared first. The next read
            // starts only after that, which keeps a client's messages in order.
            self->buffer.consume(self->buffer.size());
            self->read();
        });
    }

    // LISTEN and IGNORE; anything else is not ours and is passed over.
    void command(const std::string& text) {
        if (text.size() > kMostCommandBytes) return;
        // Parsing with exceptions off turns bad text into a discarded value, which is no object
        // and so is passed over by the next check.
        const nlohmann::json request = nlohmann::json::parse(text, nullptr, false);
        if (!request.is_object() || !request.contains("COMMAND") || !request.contains("DATA")) return;
        if (!request["COMMAND"].is_string() || !request["DATA"].is_string()) return;
        const std::string word = request["COMMAND"];
        const std::string path = request["DATA"];
        if (word == "LISTEN") {
            // Only a node's path is kept, so that a client's list has a bound; the value
            // as it stands goes first, so that a fader shows it before it moves.
            const LiveValues values = server.published.values();
            for (const QueryNode& node : server.published.nodes()) {
                if (node.path != path) continue;
                listening.insert(path);
                const auto value = values.find(node.statusKey);
                if (value != values.end()) send(valueMessage(node, value->second), true);
            }
        } else if (word == "IGNORE") {
            listening.erase(path);
        }
    }

    void oscPacket() {
        const auto data = buffer.data();
        // The messages carry this client's target port as their sender, 65536 + 1 = 65537 for
        // client 1, so that a reply can be routed back to this socket.
        std::vector<ofxOscMessage> messages = decodeOscDatagram(static_cast<const char*>(data.data()), data.size(),
                                                                peerHost, webSocketTargetPort(client), kPlayerPrefix);
        std::vector<ofxOscMessage> ours;
        for (ofxOscMessage& message : messages) {
            // Searching backwards from position 0 can match at the very start only, so this is a
            // test for the prefix.
            if (message.getAddress().rfind(kPlayerPrefix, 0) == 0) ours.push_back(std::move(message));
        }
        server.inbox.add(std::move(ours));
    }

    void send(std::shared_ptr<const std::string> bytes, bool binary) {
        if (!open) return;
        if (waiting.size() == kMostWaitingFrames) {
            // A reader this slow is let go, not waited for.
            beast::error_code ignored;
            // The count includes the frame being written. Closing the socket makes the pending
            // operations fail, and their handlers call end(), which removes the client.
            beast::get_lowest_layer(ws).socket().close(ignored);
            return;
        }
        waiting.emplace_back(std::move(bytes), binary);
        // A size of 1 means that no write was running. Otherwise the running write's handler
        // reaches this frame in its turn, as a WebSocket stream allows one write at a time.
        if (waiting.size() == 1) write();
    }

    void write() {
        ws.binary(waiting.front().second);
        ws.async_write(net::buffer(*waiting.front().first),
                       [self = shared_from_this()](beast::error_code error, std::size_t) {
                           if (error) return self->end();
                           self->waiting.pop_front();
                           if (!self->waiting.empty()) self->write();
                       });
    }

    // The read and the write may both fail for one broken connection; the first to come here
    // clears open, so the client is reported as closed only once.
    void end() {
        if (!open) return;
        open = false;
        waiting.clear();
        server.forgetClient(client, peerHost);
    }

    // Lets the JSON form choose the OSC argument, so that a pushed value agrees with the VALUE an
    // HTTP query shows. A number goes as an integer only for a node of type "i": a live value of 3
    // on an "f" node is sent as 3.0.
    static std::shared_ptr<const std::string> valueMessage(const QueryNode& node, const ReplyValue& value) {
        ofxOscMessage message;
        message.setAddress(node.path);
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
        // Room for the largest frame, then cut to the length the encoder returns.
        std::string bytes(kFrameLimit, '\0');
        bytes.resize(encodeOscMessage(message, bytes.data(), bytes.size()));
        return std::make_shared<const std::string>(std::move(bytes));
    }
};

namespace {

// One connection while it speaks HTTP. Requests are taken one after another, as the next read
// starts when the reply has been written. accept() counted the connection before this was made;
// the destructor takes the count off.
struct HttpSession : std::enable_shared_from_this<HttpSession> {
    HttpSession(Impl& server, tcp::socket socket) : server(server), stream(std::move(socket)) {}
    ~HttpSession() { --server.connections; }

    Impl& server;
    beast::tcp_stream stream;
    beast::flat_buffer buffer;
    std::optional<http::request_parser<http::string_body>> parser;

    void read() {
        // A parser reads a single message, so each request needs a new one. The buffer is kept,
        // since it may already hold the start of the next request.
        parser.emplace();
        parser->header_limit(kHeaderLimit);
        parser->body_limit(kBodyLimit);
        stream.expires_after(kRequestTime);
        http::async_read(stream, buffer, *parser,
                         [self = shared_from_this()](beast::error_code error, std::size_t) { self->onRequest(error); });
    }

    void onRequest(beast::error_code error) {
        if (error) {
            const int status = statusOfReadError(error);
            if (status == 0) return close();
            // Keep-alive is false, so reply() closes the connection after writing: the unread rest
            // of a refused request must not be parsed as a new one.
            return reply(responseOf(
                11, status, http::obsolete_reason(static_cast<http::status>(status)).to_string() + "\n", false));
        }
        http::request<http::string_body> request = parser->release();
        if (websocket::is_upgrade(request)) {
            const int client = server.nextClient++;
            // With its socket gone this session starts no further operation, so it is destroyed
            // once the handler returns.
            std::make_shared<Impl::WebSocketSession>(server, stream.release_socket(), client)
                ->accept(std::move(request));
            return;
        }
        const bool keepAlive = request.keep_alive();
        if (request.method() != http::verb::get && request.method() != http::verb::head) {
            auto response = responseOf(request.version(), 405, "GET only\n", keepAlive);
            response.set(http::field::allow, "GET, HEAD");
            return reply(std::move(response));
        }
        const QueryAnswer answer = answerQuery(std::string(request.target()), server.published.nodes(),
                                               server.published.values(), server.host);
        auto response = responseOf(request.version(), answer.status, answer.body, keepAlive);
        // Cleared after responseOf has set Content-Length, so HEAD still reports the length that
        // GET would send.
        if (request.method() == http::verb::head) response.body().clear();
        reply(std::move(response));
    }

    void reply(http::response<http::string_body> response) {
        // async_write keeps a reference to the response, so the handler holds it until the write
        // has ended.
        auto held = std::make_shared<http::response<http::string_body>>(std::move(response));
        stream.expires_after(kRequestTime);
        http::async_write(stream, *held, [self = shared_from_this(), held](beast::error_code error, std::size_t) {
            if (error || !held->keep_alive()) return self->close();
            self->read();
        });
    }

    void close() {
        beast::error_code ignored;
        stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream.close();
    }
};

}  // namespace

void Impl::accept() {
    acceptor.async_accept(net::make_strand(io), [this](beast::error_code error, tcp::socket socket) {
        // Aborted means that accepting itself was cancelled. After another error only that one
        // connection is lost and the next accept is started.
        if (error == net::error::operation_aborted) return;
        if (!error) {
            if (connections >= kMostConnections) {
                beast::error_code ignored;
                socket.close(ignored);
            } else {
                // Counted before the session exists, because HttpSession's destructor lowers the
                // count but its constructor does not raise it.
                ++connections;
                std::make_shared<HttpSession>(*this, std::move(socket))->read();
            }
        }
        accept();
    });
}

// Runs on the server's thread, posted by the change callback. A message is encoded when the first
// listener of a node is found and its bytes are shared by the others. send() never erases from
// clients directly, even when it drops a slow reader, so the loop over the map stays valid.
void Impl::broadcastChanges() {
    const LiveValues changes = published.takeChanges();
    if (changes.empty() || clients.empty()) return;
    for (const QueryNode& node : published.nodes()) {
        if (node.statusKey.empty()) continue;
        const auto value = changes.find(node.statusKey);
        if (value == changes.end()) continue;
        std::shared_ptr<const std::string> bytes;
        for (auto& [client, weak] : clients) {
            const auto session = weak.lock();
            if (!session || !session->listening.count(node.path)) continue;
            if (!bytes) bytes = WebSocketSession::valueMessage(node, value->second);
            session->send(bytes, true);
        }
    }
}

// The map belongs to the server's thread and needs no lock; the closed list is also read from
// outside, so it does.
void Impl::forgetClient(int client, const std::string& host) {
    clients.erase(client);
    std::lock_guard<std::mutex> held(closedLock);
    closed.push_back({host, webSocketTargetPort(client)});
}

QueryServer::QueryServer(PublishedValues& published, WebSocketInbox& inbox)
    : impl(std::make_unique<Impl>(published, inbox)) {}

QueryServer::~QueryServer() {
    // Detached first, so that no later change posts to an io_context that is being torn down. The
    // thread is joinable only if start() succeeded.
    impl->published.setOnChange(nullptr);
    if (impl->thread.joinable()) {
        impl->io.stop();
        impl->thread.join();
    }
}

std::string QueryServer::start(const std::string& address, int port, const HostInfo& host) {
    beast::error_code error;
    const tcp::endpoint endpoint{net::ip::make_address(address, error), static_cast<unsigned short>(port)};
    if (error) return error.message();
    impl->acceptor.open(endpoint.protocol(), error);
    if (!error) impl->acceptor.set_option(net::socket_base::reuse_address(true), error);
    if (!error) impl->acceptor.bind(endpoint, error);
    if (!error) impl->acceptor.listen(net::socket_base::max_listen_connections, error);
    if (error) return error.message();
    // Read back from the socket, since port 0 leaves the choice to the system.
    impl->port = impl->acceptor.local_endpoint().port();
    impl->host = host;
    impl->host.webSocketPort = impl->port;
    Impl* server = impl.get();
    // The callback only posts, so the publishing thread does no encoding or sending and the
    // sessions are touched on the server's thread alone.
    impl->published.setOnChange([server] { net::post(server->io, [server] { server->broadcastChanges(); }); });
    // An accept must be pending before the thread starts, as run() returns at once when there is
    // no work.
    impl->accept();
    impl->thread = std::thread([server] { server->io.run(); });
    return {};
}

int QueryServer::boundPort() const { return impl->port; }

// The lookup happens on the server's thread, so a client that leaves between this call and the
// posted work is simply not found.
void QueryServer::sendToClient(int client, std::string bytes) {
    auto held = std::make_shared<const std::string>(std::move(bytes));
    Impl* server = impl.get();
    net::post(impl->io, [server, client, held] {
        const auto found = server->clients.find(client);
        if (found == server->clients.end()) return;
        if (const auto session = found->second.lock()) session->send(held, true);
    });
}

// Swapping under the lock hands each closed client over once and leaves an empty list behind.
std::vector<ReplyTarget> QueryServer::takeClosedClients() {
    std::lock_guard<std::mutex> held(impl->closedLock);
    std::vector<ReplyTarget> taken;
    taken.swap(impl->closed);
    return taken;
}
