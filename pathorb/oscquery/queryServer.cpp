/*
 * Serves HTTP and WebSocket clients on one port, from a single thread that runs the io_context.
 * Each accepted connection starts as an HttpSession, which answers requests one after another
 * until it closes or hands its socket to a WebSocketSession. Binary frames go to the inbox and
 * text frames change what a client listens to, while changed values are broadcast to the listening
 * sessions. Sessions and the client map belong to the server's thread, so calls from outside reach
 * them through net::post; the list of closed clients goes the other way under a mutex.
 */
#include "oscquery/queryServer.h"

#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "oscquery/serverHandlers.h"

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

// Counted for each WebSocket, the frame being written included.
constexpr std::size_t kMostWaitingFrames = 1024;
// HTTP and WebSocket sessions together; a connection beyond it is closed without an answer.
constexpr std::size_t kMostConnections = 256;
// A quarter of the connections is kept for HTTP, whatever the WebSockets hold.
constexpr std::size_t kMostWebSockets = kMostConnections * 3 / 4;
// Given afresh to each read and each reply, so it also bounds how long a kept-alive connection may
// sit idle between requests.
constexpr auto kRequestTime = std::chrono::seconds(10);
// A WebSocket that has sent nothing for half this time is pinged; one that has still
// sent nothing, not even the pong, is closed.
constexpr auto kWebSocketIdleTime = std::chrono::seconds(20);
constexpr auto kHandshakeTime = std::chrono::seconds(10);
constexpr int kUnavailable = 503;

// The handlers catch what they throw (serverHandlers.h); whatever else escapes one is
// told and the server goes on, for it is no reason to end the program.
void serve(net::io_context& io) {
    // run() returns normally once the destructor stops the context. After an exception it may be
    // called again without a restart, and the work still pending goes on.
    while (true) {
        try {
            io.run();
            return;
        } catch (const std::exception& error) {
            std::fprintf(stderr, "pathorb: oscquery: %s\n", error.what());
        }
    }
}

}  // namespace

struct QueryServer::Impl {
    Impl(PublishedValues& published, WebSocketInbox& inbox) : published(published), inbox(inbox) {}

    // Held by reference, so both must outlive the server.
    PublishedValues& published;
    WebSocketInbox& inbox;
    HostInfo host;
    // Atomic so that boundPort can read it from another thread; 0 until start has bound the port.
    std::atomic<int> port{0};
    AllowedOrigins origins;
    std::size_t connections = 0;  // the server's thread only, as the three that follow
    std::size_t webSockets = 0;
    // Goes up with each upgrade, even if the handshake then fails, so the ids of open clients can
    // have gaps.
    int nextClient = 1;
    struct WebSocketSession;
    // Open clients only: a session enters after its handshake and leaves in end(). The pointers
    // are weak because pending operations, not this map, keep a session alive.
    std::map<int, std::weak_ptr<WebSocketSession>> clients;
    // Guards closed, which the server's thread fills and takeClosedClients empties.
    std::mutex closedLock;
    std::vector<ReplyTarget> closed;
    // Last, so that the sessions its pending work holds go before what they count on.
    net::io_context io{1};
    tcp::acceptor acceptor{io};
    std::thread thread;

    void accept();
    void broadcastChanges();
    void announceRangesChanged();
    void forgetClient(int client, const std::string& host);
};

using Impl = QueryServer::Impl;

// One WebSocket client. The handlers of its pending operations hold it by shared_ptr, so it is
// destroyed when the last of them is gone.
struct Impl::WebSocketSession : std::enable_shared_from_this<Impl::WebSocketSession> {
    WebSocketSession(Impl& server, tcp::socket socket, int client)
        : server(server), ws(std::move(socket)), client(client) {
        // Counted from construction, so handshakes still running take up places too. During an
        // upgrade the HttpSession is also alive, and the connection counts twice for a moment.
        ++server.connections;
        ++server.webSockets;
    }
    ~WebSocketSession() {
        --server.connections;
        --server.webSockets;
    }

    Impl& server;
    websocket::stream<beast::tcp_stream> ws;
    int client;
    std::string peerHost;
    beast::flat_buffer buffer;
    // Full node paths, compared with QueryNode::path in broadcastChanges.
    std::set<std::string> listening;
    std::deque<std::pair<std::shared_ptr<const std::string>, bool>> waiting;  // bytes, binary
    // True from a finished handshake until end(). It keeps send from writing outside that span and
    // lets end() do its work once.
    bool open = false;

    void accept(HttpRequest request) {
        beast::error_code error;
        // The error code keeps a peer that has already gone from raising an exception here.
        peerHost = beast::get_lowest_layer(ws).socket().remote_endpoint(error).address().to_string();
        // The WebSocket stream has its own timeouts, set next, so the TCP stream's timer is turned
        // off lest the two interfere.
        beast::get_lowest_layer(ws).expires_never();
        ws.set_option(websocket::stream_base::timeout{kHandshakeTime, kWebSocketIdleTime, true});
        ws.read_message_max(kFrameLimit);
        ws.async_accept(request, [self = shared_from_this()](beast::error_code error) {
            // Not open yet, so end() does nothing: a failed handshake is not reported as a closed
            // client.
            if (error) return self->end();
            self->open = true;
            self->server.clients[self->client] = self;
            self->read();
        });
    }

    void read() {
        ws.async_read(buffer, [self = shared_from_this()](beast::error_code error, std::size_t) {
            if (error) return self->end();
            // Caught here so that a failing frame costs this client its connection; left to
            // serve(), it would leave the session registered with no read running.
            try {
                self->frame();
            } catch (const std::exception& failure) {
                std::fprintf(stderr, "pathorb: oscquery: %s\n", failure.what());
                self->closeSocket();
                return self->end();
            }
            // async_read appends to the buffer, so without this the next message would begin with
            // the bytes of this one.
            self->buffer.consume(self->buffer.size());
            self->read();
        });
    }

    void frame() {
        const auto data = buffer.data();
        if (!ws.got_text()) {
            return server.inbox.add(
                messagesOfBinaryFrame(static_cast<const char*>(data.data()), data.size(), peerHost, client));
        }
        const std::optional<ListenChange> change =
            listenChangeOfTextFrame(beast::buffers_to_string(data), server.published);
        if (!change) return;
        switch (change->kind) {
            case ListenChange::Kind::ignore:
                listening.erase(change->path);
                break;
            case ListenChange::Kind::refuse:
                send(std::make_shared<const std::string>(change->refusal), false);
                break;
            case ListenChange::Kind::listen:
                listening.insert(change->path);
                // Listening and the first value are handled in one turn of the server's thread, so
                // no broadcast falls between them. With no first value, nothing is sent.
                if (change->firstValue) send(change->firstValue, true);
                break;
        }
    }

    // Leaves the cleaning up to others: a pending read or write, or the read begun next, fails on
    // the closed socket, and its handler calls end().
    void closeSocket() {
        beast::error_code ignored;
        beast::get_lowest_layer(ws).socket().close(ignored);
    }

    // For the server's thread only. The bytes are shared, so one frame can wait in many sessions
    // without being copied.
    void send(std::shared_ptr<const std::string> bytes, bool binary) {
        if (!open) return;
        if (waiting.size() == kMostWaitingFrames) {
            // A reader this slow is let go, not waited for.
            return closeSocket();
        }
        waiting.emplace_back(std::move(bytes), binary);
        // A size of 1 means no write was running. Otherwise the handler of the running one goes on
        // to this frame, for a WebSocket stream allows one write at a time.
        if (waiting.size() == 1) write();
    }

    void write() {
        // The frame kind is a setting of the stream, so it is set again before each write.
        ws.binary(waiting.front().second);
        ws.async_write(net::buffer(*waiting.front().first),
                       [self = shared_from_this()](beast::error_code error, std::size_t) {
                           if (error) return self->end();
                           self->waiting.pop_front();
                           if (!self->waiting.empty()) self->write();
                       });
    }

    // The read's and the write's handler may both come here; the second finds open false and
    // returns, so a client is forgotten once.
    void end() {
        if (!open) return;
        open = false;
        waiting.clear();
        server.forgetClient(client, peerHost);
    }
};

namespace {

// One HTTP connection, read and answered in turns: the next read starts after the reply is
// written. It lives as long as a handler holds it.
struct HttpSession : std::enable_shared_from_this<HttpSession> {
    HttpSession(Impl& server, tcp::socket socket) : server(server), stream(std::move(socket)) {}
    // The matching increment is in Impl::accept, not in the constructor.
    ~HttpSession() { --server.connections; }

    Impl& server;
    beast::tcp_stream stream;
    beast::flat_buffer buffer;
    std::optional<HttpRequestParser> parser;

    void read() {
        // A parser reads a single message, so each request gets a new one. The buffer stays, as it
        // may already hold the start of the next request.
        parser.emplace();
        limitRequest(*parser);
        stream.expires_after(kRequestTime);
        http::async_read(stream, buffer, *parser,
                         [self = shared_from_this()](beast::error_code error, std::size_t) { self->onRequest(error); });
    }

    void onRequest(beast::error_code error) {
        if (error) {
            const int status = statusOfReadError(error);
            // Status 0 stands for an error that gets no answer, only a close.
            if (status == 0) return close();
            return reply(unreadableRequestResponse(status));
        }
        HttpRequest request = parser->release();
        RequestOutcome outcome = answerHttpRequest(request, server.published, server.host, server.origins);
        if (!outcome.upgrade) return reply(std::move(outcome.response));
        if (server.webSockets >= kMostWebSockets) {
            return reply(unreadableRequestResponse(kUnavailable));
        }
        const int client = server.nextClient++;
        // The socket moves out of this session, which starts nothing more and ends with this
        // handler; from here the handshake's handler keeps the new session alive.
        std::make_shared<Impl::WebSocketSession>(server, stream.release_socket(), client)->accept(std::move(request));
    }

    void reply(HttpResponse response) {
        // async_write takes the response by reference, so the handler holds it until the write is
        // done.
        auto held = std::make_shared<HttpResponse>(std::move(response));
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

// Each completed accept starts the next, which also keeps io.run() from running out of work. Only
// an aborted accept ends the chain; after other errors it goes on.
void Impl::accept() {
    acceptor.async_accept(net::make_strand(io), [this](beast::error_code error, tcp::socket socket) {
        if (error == net::error::operation_aborted) return;
        if (!error) {
            if (connections >= kMostConnections) {
                beast::error_code ignored;
                socket.close(ignored);
            } else {
                ++connections;
                std::make_shared<HttpSession>(*this, std::move(socket))->read();
            }
        }
        accept();
    });
}

void Impl::broadcastChanges() {
    const LiveValues changes = published.takeChanges();
    if (changes.empty() || clients.empty()) return;
    // Sent before the values, so a client hears that a range changed ahead of the new row count.
    // From 5 rows to 6, the MAX of "/pathorb/seek" goes from 4 to 5.
    if (changes.count(kRowsKey)) announceRangesChanged();
    for (const QueryNode& node : published.nodes()) {
        if (node.statusKey.empty()) continue;
        const auto value = changes.find(node.statusKey);
        if (value == changes.end()) continue;
        std::shared_ptr<const std::string> bytes;
        // send may close a socket but leaves clients as it is, since the entry is erased later by
        // a handler; this loop relies on that.
        for (auto& [client, weak] : clients) {
            const auto session = weak.lock();
            if (!session || !session->listening.count(node.path)) continue;
            // Encoded for the first listener and shared with the rest; a node nobody listens to
            // costs no encoding.
            if (!bytes) bytes = valueMessage(node, value->second);
            session->send(bytes, true);
        }
    }
}

// Goes to every open client, whatever it listens to, as a text frame.
void Impl::announceRangesChanged() {
    for (const QueryNode& node : published.nodes()) {
        if (!followsRows(node.range)) continue;
        const auto frame = std::make_shared<const std::string>(pathChangedFrame(node.path));
        for (auto& [client, weak] : clients) {
            if (const auto session = weak.lock()) session->send(frame, false);
        }
    }
}

void Impl::forgetClient(int client, const std::string& host) {
    clients.erase(client);
    std::lock_guard<std::mutex> held(closedLock);
    closed.push_back({host, webSocketTargetPort(client)});
}

QueryServer::QueryServer(PublishedValues& published, WebSocketInbox& inbox)
    : impl(std::make_unique<Impl>(published, inbox)) {}

// The callback goes first, as it holds a plain pointer to impl. Joining the thread then means no
// handler runs while the members are destroyed. The thread is not joinable if start was not called
// or failed.
QueryServer::~QueryServer() {
    impl->published.setOnChange(nullptr);
    if (impl->thread.joinable()) {
        impl->io.stop();
        impl->thread.join();
    }
}

// Returns an empty string on success, else the message of the first step that failed. Port 0 lets
// the system choose a free one.
std::string QueryServer::start(const std::string& address, int port, const HostInfo& host,
                               const std::vector<std::string>& allowedOrigins) {
    beast::error_code error;
    // The address must be a numeric one, since make_address looks up no names.
    const tcp::endpoint endpoint{net::ip::make_address(address, error), static_cast<unsigned short>(port)};
    if (error) return error.message();
    impl->acceptor.open(endpoint.protocol(), error);
    if (!error) impl->acceptor.set_option(net::socket_base::reuse_address(true), error);
    if (!error) impl->acceptor.bind(endpoint, error);
    if (!error) impl->acceptor.listen(net::socket_base::max_listen_connections, error);
    if (error) return error.message();
    impl->port = impl->acceptor.local_endpoint().port();
    // Set before the thread starts, so the sessions can read host and origins without a lock.
    impl->host = host;
    impl->origins = {ownOrigins(address, impl->port), allowedOrigins};
    impl->host.webSocketPort = impl->port;
    Impl* server = impl.get();
    // The callback only posts, so whichever thread calls it, the broadcast runs on the server's
    // thread.
    impl->published.setOnChange([server] { net::post(server->io, [server] { server->broadcastChanges(); }); });
    // Must come before the thread starts: with no work pending, io.run() would return at once and
    // the server would end.
    impl->accept();
    impl->thread = std::thread([server] { serve(server->io); });
    return {};
}

int QueryServer::boundPort() const { return impl->port; }

// Returns before anything is sent. The client is looked up on the server's thread, and bytes for
// one that has gone by then are dropped.
void QueryServer::sendToClient(int client, std::string bytes) {
    auto held = std::make_shared<const std::string>(std::move(bytes));
    Impl* server = impl.get();
    net::post(impl->io, [server, client, held] {
        const auto found = server->clients.find(client);
        if (found == server->clients.end()) return;
        if (const auto session = found->second.lock()) session->send(held, true);
    });
}

std::vector<ReplyTarget> QueryServer::takeClosedClients() {
    std::lock_guard<std::mutex> held(impl->closedLock);
    std::vector<ReplyTarget> taken;
    // The swap empties the list under the lock, so each closed client is handed out once.
    taken.swap(impl->closed);
    return taken;
}
