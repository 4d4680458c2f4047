/*
 * Runs a poll loop on one worker thread that moves bytes between TCP connections and two
 * lock-guarded stores: a queue of decoded messages and an outbox for each sender port. Inbound,
 * readFrom feeds the connection's deframer, queuePacket decodes and queues, and getNextMessage
 * takes. Outbound, send frames a packet into an outbox and wakes the thread through an eventfd;
 * takeOutgoing and writeTo then carry it to the socket. The worker uses live without the lock, so
 * shutdown joins it before clearing the connections.
 */
#include "oscTcpServer.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr std::size_t kReadChunk = 64u << 10;
// Reads from one connection each time round, so that one busy peer cannot keep the
// others (or the stop) waiting.
constexpr int kReadsPerWake = 16;
// How often the thread looks again while the queue is full.
constexpr int kFullQueueWaitMillis = 10;
// Connection numbers stay below this, so that base plus number is a port of their range.
constexpr int kConnectionNumbers = 1 << 29;
// What a queued message holds in memory beside its packet's bytes, near enough: itself,
// and each of its arguments (a stream's packet may carry millions).
constexpr std::size_t kBytesPerQueuedMessage = 256;
constexpr std::size_t kBytesPerQueuedArgument = 48;

}  // namespace

// Has no destructor that closes fd, so whoever removes a connection from live must have closed the
// descriptor first, as close and shutdown do.
struct OscTcpServer::Connection {
    Connection(int fd, int senderPort, std::string host, int port, StreamFraming framing)
        : fd(fd),
          senderPort(senderPort),
          host(std::move(host)),
          port(port),
          deframer(framing, kLargestOscStreamPacket) {}
    int fd;
    int senderPort;
    std::string host;
    int port;  // the peer's own, for the log
    OscStreamDeframer deframer;
    bool framingKnown = false;
    // Framed packets taken from the outbox, and how much of the first is written.
    std::deque<std::string> writing;
    std::size_t written = 0;
};

OscTcpServer::OscTcpServer() = default;
OscTcpServer::~OscTcpServer() { shutdown(); }

std::string OscTcpServer::setup(int port, const std::string& listenAddress, StreamFraming streamFraming,
                                int senderPortBase) {
    // Makes a second setup a restart: the old worker is gone before framing and senderBase, which
    // it reads without the lock, are changed.
    shutdown();
    framing = streamFraming;
    senderBase = senderPortBase;
    in_addr boundAddress{};
    if (::inet_pton(AF_INET, listenAddress.c_str(), &boundAddress) != 1) {
        return "\"" + listenAddress + "\" is not an IPv4 address";
    }
    listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listenFd < 0) return std::strerror(errno);
    const int on = 1;
    ::setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr = boundAddress;
    socklen_t length = sizeof address;
    if (::bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd, SOMAXCONN) != 0 ||
        ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // The text is taken before ::close, which may change errno.
        const std::string reason = std::strerror(errno);
        ::close(listenFd);
        listenFd = -1;
        return reason;
    }
    bound = ntohs(address.sin_port);
    wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) {
        const std::string reason = std::strerror(errno);
        ::close(listenFd);
        listenFd = -1;
        return reason;
    }
    // An earlier shutdown may have left stopping set, and run would then end at once. The thread
    // starts last, when the fields it reads without the lock are in place.
    stopping = false;
    worker = std::thread(&OscTcpServer::run, this);
    return {};
}

void OscTcpServer::shutdown() {
    if (worker.joinable()) {
        // The flag goes up before the wake, so that the thread finds it set when it leaves poll.
        // Without the wake, a poll with no timeout could sleep on and join would hang.
        stopping = true;
        wake();
        worker.join();
    }
    for (const auto& connection : live) ::close(connection->fd);
    live.clear();
    if (wakeFd >= 0) ::close(wakeFd);
    if (listenFd >= 0) ::close(listenFd);
    wakeFd = -1;
    listenFd = -1;
    open = 0;
    std::lock_guard<std::mutex> held(lock);
    queue.clear();
    queuedBytes = 0;
    outboxes.clear();
}

void OscTcpServer::wake() {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(wakeFd, &one, sizeof one);
}

void OscTcpServer::run() {
    std::vector<pollfd> waitFor;
    while (!stopping) {
        bool full;
        {
            std::lock_guard<std::mutex> held(lock);
            full = queuedBytes >= kQueueBytesLimit;
        }
        // Runs before waitFor is built, so that a connection dropped here gets no entry and
        // packets just taken ask for POLLOUT in this same round.
        dropWhere([this](Connection& connection) { return !takeOutgoing(connection); });
        waitFor.assign({{listenFd, POLLIN, 0}, {wakeFd, POLLIN, 0}});
        for (const auto& connection : live) {
            const short events = (full ? 0 : POLLIN) | (connection->writing.empty() ? 0 : POLLOUT);
            waitFor.push_back({connection->fd, events, 0});
        }
        // getNextMessage does not wake the thread when it makes room, so a full queue is looked at
        // again after 10 ms; otherwise the wait has no limit.
        if (::poll(waitFor.data(), waitFor.size(), full ? kFullQueueWaitMillis : -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Reading sets the eventfd's counter back to 0; left unread, it would make each later poll
        // return at once.
        if (waitFor[1].revents != 0) {
            uint64_t count = 0;
            [[maybe_unused]] ssize_t read = ::read(wakeFd, &count, sizeof count);
        }
        if (stopping) return;
        // Entries 0 and 1 are the listener and the eventfd, so waitFor[2 + i] belongs to live[i].
        // This holds because dropWhere visits each connection once, in order, and accept adds new
        // ones only after this pass.
        std::size_t index = 2;
        dropWhere([&](Connection& connection) {
            const short events = waitFor[index++].revents;
            bool keep = true;
            if (events & POLLOUT) keep = writeTo(connection);
            // Skipped when writeTo has just closed the connection, whose descriptor must not be
            // used again.
            if (keep && (events & (POLLIN | POLLHUP | POLLERR))) keep = readFrom(connection);
            return !keep;
        });
        if (waitFor[0].revents != 0) accept();
    }
}

// ended must close a connection itself before returning true, since dropping it here only frees
// its memory. During the loop live holds emptied pointers, so ended must not look through it.
void OscTcpServer::dropWhere(const std::function<bool(Connection&)>& ended) {
    std::vector<std::unique_ptr<Connection>> still;
    for (auto& connection : live) {
        if (!ended(*connection)) still.push_back(std::move(connection));
    }
    live.swap(still);
}

void OscTcpServer::accept() {
    for (;;) {
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const int fd = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&from), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        if (live.size() >= kMostConnections) {
            ::close(fd);
            ++refused;
            continue;
        }
        char host[INET_ADDRSTRLEN] = "";
        ::inet_ntop(AF_INET, &from.sin_addr, host, sizeof host);
        const int senderPort = senderBase + nextNumber;
        // Numbers run from 1 to 536870911 and then start again at 1; 0 is not handed out, so no
        // connection has senderBase itself as its port.
        nextNumber = nextNumber + 1 == kConnectionNumbers ? 1 : nextNumber + 1;
        live.push_back(std::make_unique<Connection>(fd, senderPort, host, ntohs(from.sin_port), framing));
        open = live.size();
        std::lock_guard<std::mutex> held(lock);
        outboxes[senderPort] = Outbox{};
    }
}

bool OscTcpServer::readFrom(Connection& connection) {
    std::vector<char>& chunk = readBuffer;
    chunk.resize(kReadChunk);
    // At most 16 reads of 65536 bytes, 1 MiB, in a round. Bytes left over keep the socket
    // readable, so a later poll reports them again.
    for (int reads = 0; reads < kReadsPerWake; ++reads) {
        const ssize_t length = ::recv(connection.fd, chunk.data(), chunk.size(), MSG_DONTWAIT);
        if (length == 0) {
            close(connection, "");
            return false;
        }
        if (length < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return true;
            close(connection, "");
            return false;
        }
        const std::string fault =
            connection.deframer.feed(chunk.data(), static_cast<std::size_t>(length),
                                     [&](std::string&& packet) { queuePacket(connection, packet); });
        if (!connection.framingKnown && connection.deframer.framing() != StreamFraming::automatic) {
            connection.framingKnown = true;
            std::lock_guard<std::mutex> held(lock);
            outboxes[connection.senderPort].framing = connection.deframer.framing();
        }
        if (!fault.empty()) {
            close(connection, fault);
            return false;
        }
    }
    return true;
}

void OscTcpServer::queuePacket(Connection& connection, const std::string& packet) {
    // Decoding is done before the lock is taken, so a large packet does not hold up the main
    // thread meanwhile.
    std::vector<ofxOscMessage> messages = decodeReceivedDatagram(packet.data(), packet.size(), connection.host,
                                                                 connection.senderPort, wide, kLargestOscStreamPacket);
    if (messages.empty()) return;
    ++packets;
    std::lock_guard<std::mutex> held(lock);
    bool first = true;
    for (ofxOscMessage& message : messages) {
        message.setDatagram(packets, packet.size());
        // The packet's size is charged to its first message only. A 1000-byte packet with messages
        // of 3 and 1 arguments counts 256 + 144 + 1000 = 1400 and 256 + 48 = 304. The sum must be
        // formed before the message is moved from.
        const std::size_t bytes = kBytesPerQueuedMessage +
                                  kBytesPerQueuedArgument * static_cast<std::size_t>(message.getNumArgs()) +
                                  (first ? packet.size() : 0);
        queue.emplace_back(std::move(message), bytes);
        queuedBytes += bytes;
        first = false;
    }
}

// Takes what the main thread queued for connection; false (after closing it) when its
// reader fell behind.
bool OscTcpServer::takeOutgoing(Connection& connection) {
    bool overflowed;
    {
        std::lock_guard<std::mutex> held(lock);
        Outbox& outbox = outboxes[connection.senderPort];
        overflowed = outbox.overflowed;
        // unsent stays as it is: the bytes have only changed hands, and writeTo subtracts them
        // once the socket has taken them.
        for (std::string& packet : outbox.packets) connection.writing.push_back(std::move(packet));
        outbox.packets.clear();
    }
    if (!overflowed) return true;
    close(connection,
          "its reader fell behind (more than " + std::to_string(kSendQueueBytes) + " bytes waited to be sent)");
    return false;
}

// Writes what the socket takes, without the lock; false (after closing it) when the
// connection failed.
bool OscTcpServer::writeTo(Connection& connection) {
    std::size_t done = 0;
    bool failed = false;
    while (!connection.writing.empty()) {
        const std::string& front = connection.writing.front();
        // MSG_NOSIGNAL makes a write to a closed peer fail with EPIPE; otherwise SIGPIPE would by
        // default end the program.
        const ssize_t written = ::send(connection.fd, front.data() + connection.written,
                                       front.size() - connection.written, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (written < 0) {
            failed = errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
            break;
        }
        done += static_cast<std::size_t>(written);
        connection.written += static_cast<std::size_t>(written);
        // The socket took only part. With 400 of 1000 bytes written, connection.written stays 400
        // and a later call sends the remaining 600 from there.
        if (connection.written < front.size()) break;
        connection.writing.pop_front();
        connection.written = 0;
    }
    {
        std::lock_guard<std::mutex> held(lock);
        // Subtracted before close erases the outbox: in the other order, operator[] would create a
        // new entry for an ended sender.
        outboxes[connection.senderPort].unsent -= done;
    }
    if (!failed) return true;
    close(connection, "");
    return false;
}

// reason: why the server ends it, or empty when the peer did.
void OscTcpServer::close(Connection& connection, const std::string& reason) {
    // Said before the peer can see the end.
    if (!reason.empty()) {
        ++dropped;
        std::fprintf(stderr, "%s: tcp: dropped %s:%d: %s\n", program_invocation_short_name, connection.host.c_str(),
                     connection.port, reason.c_str());
    }
    ::close(connection.fd);
    // Counted down rather than read from live, because dropWhere has not yet taken the connection
    // out at this point.
    open = open - 1;
    std::lock_guard<std::mutex> held(lock);
    outboxes.erase(connection.senderPort);
    closed.emplace_back(connection.host, connection.senderPort);
}

bool OscTcpServer::hasWaitingMessages() {
    std::lock_guard<std::mutex> held(lock);
    return !queue.empty();
}

bool OscTcpServer::getNextMessage(ofxOscMessage* message) {
    std::lock_guard<std::mutex> held(lock);
    if (queue.empty()) return false;
    *message = std::move(queue.front().first);
    queuedBytes -= queue.front().second;
    queue.pop_front();
    return true;
}

void OscTcpServer::send(int senderPort, const std::string& packet) {
    bool wasIdle;
    {
        std::lock_guard<std::mutex> held(lock);
        const auto found = outboxes.find(senderPort);
        if (found == outboxes.end() || found->second.overflowed) return;
        Outbox& outbox = found->second;
        const StreamFraming chosen = outbox.framing == StreamFraming::slip ? StreamFraming::slip : StreamFraming::size;
        std::string framed = framePacket(chosen, packet);
        // If packets already wait, the send that put the first one there sees to the wake, so
        // another is needless.
        wasIdle = outbox.packets.empty();
        // unsent also counts bytes the thread holds in writing. With 4194000 unsent, a 400-byte
        // frame makes 4194400, over the limit of 4194304: the waiting packets are discarded, and
        // the thread is woken in any case so that takeOutgoing closes the connection.
        if (outbox.unsent + framed.size() > kSendQueueBytes) {
            outbox.overflowed = true;
            outbox.packets.clear();
            wasIdle = true;
        } else {
            outbox.unsent += framed.size();
            outbox.packets.push_back(std::move(framed));
        }
    }
    if (wasIdle) wake();
}

std::vector<std::pair<std::string, int>> OscTcpServer::takeClosedSenders() {
    std::lock_guard<std::mutex> held(lock);
    std::vector<std::pair<std::string, int>> gone;
    // The swap leaves closed empty, so each ended connection is reported once.
    gone.swap(closed);
    return gone;
}
