/*
 * Runs a TCP server from a per-frame Poll, with one CActor for each connection. Poll opens the
 * listener if needed, drops finished connections, asks the platform which sockets are ready, then
 * lets the actors receive and send before it accepts newcomers. Actors queue their output, and
 * SendPending writes it as far as the socket takes it. Receive and SendPending return true when
 * the connection is to be dropped. A failure of the listener or of polling closes everything, and
 * the next Poll tries to listen again.
 */
#include "net/server_socket.h"

#include <vector>

#include "platform/socket.h"

namespace velmora {

namespace {
// Reads per connection and frame: a fast sender cannot hold up the frame.
constexpr int kReadsPerPoll = 16;
// Connections accepted per frame.
constexpr int kAcceptsPerPoll = 16;
}  // namespace

CActor::~CActor() { platform::CloseSocket(m_socket); }

bool CActor::OnReceive(std::span<const char> /*bytes*/) { return false; }

bool CActor::Receive() {
    // The extra byte holds the terminator written after each read; it is not counted in the span
    // given to OnReceive.
    char buffer[kReceiveSize + 1];
    for (int i = 0; i < kReadsPerPoll && !m_closing; ++i) {
        size_t got = 0;
        switch (platform::ReceiveSome(m_socket, std::span(buffer, kReceiveSize), got, m_error)) {
        case platform::ESocketIo::WOULD_BLOCK: return false;
        case platform::ESocketIo::CLOSED: return true;
        case platform::ESocketIo::FAILED: m_failedAt = 66; return true;
        case platform::ESocketIo::DONE: break;
        }
        buffer[got] = '\0';
        // True from OnReceive asks for closing. Reading stops, but Receive still returns false, so
        // output already queued can go out first.
        if (OnReceive(std::span<const char>(buffer, got))) m_closing = true;
        // A read that did not fill the buffer suggests that nothing more is waiting; anything left
        // is picked up on a later frame.
        if (got < kReceiveSize) break;
    }
    return false;
}

// m_sent counts the bytes of the front entry that are already out. If 60 of 100 bytes were taken,
// the call ends and the next one resumes at byte 60.
bool CActor::SendPending() {
    while (!m_output.empty()) {
        const std::string& front = m_output.front();
        size_t sent = 0;
        const auto rest = std::span<const char>(front).subspan(m_sent);
        switch (platform::SendSome(m_socket, rest, sent, m_error)) {
        case platform::ESocketIo::WOULD_BLOCK: return false;
        case platform::ESocketIo::CLOSED:
        case platform::ESocketIo::FAILED: m_failedAt = 94; return true;
        case platform::ESocketIo::DONE: break;
        }
        m_sent += sent;
        if (m_sent < front.size()) return false;
        m_output.pop_front();
        m_sent = 0;
    }
    return false;
}

void CActor::Queue(std::string bytes) {
    // Empty strings are kept out, so HasOutput does not report output when there is nothing to
    // send.
    if (!bytes.empty()) m_output.push_back(std::move(bytes));
}

CServerSocket::CServerSocket(std::shared_ptr<CActorFactory> factory, uint16_t port, std::string address)
    : m_factory(std::move(factory)), m_port(port), m_address(std::move(address)) {}

CServerSocket::~CServerSocket() { CloseAll(); }

void CServerSocket::CloseAll() {
    m_connections.clear();
    platform::CloseSocket(m_listener);
    // Poll takes a negative listener as the sign to open a new one.
    m_listener = -1;
}

void CServerSocket::AcceptAll() {
    for (int i = 0; i < kAcceptsPerPoll; ++i) {
        std::string peer;
        int error = 0;
        const int socket = platform::AcceptTcp(m_listener, peer, error);
        if (socket < 0) {
            // A negative socket with error 0 means that no connection is waiting; other errors
            // shut the server down until the next Poll.
            if (error == 0) return;
            m_failedAt = 271;
            m_error = error;
            CloseAll();
            return;
        }
        // Over the limit the newcomer is turned away, not an open one.
        if (m_connections.size() >= kMaxConnections) {
            platform::CloseSocket(socket);
            continue;
        }
        std::unique_ptr<CActor> actor = m_factory->Create(socket, peer);
        // Without an actor nobody owns the socket, so it is closed here. Otherwise the actor's
        // destructor closes it.
        if (!actor) {
            platform::CloseSocket(socket);
            continue;
        }
        m_connections[socket] = std::move(actor);
    }
}

void CServerSocket::Poll() {
    if (m_listener < 0) {
        m_listener = platform::ListenTcp(m_address, m_port, kBacklog, m_failedAt, m_error);
        if (m_listener < 0) {
            CloseAll();
            return;
        }
    }
    // A connection marked as closing survives until its output is sent, while ShouldClose drops it
    // even with output left.
    std::erase_if(m_connections, [](const auto& entry) {
        const CActor& actor = *entry.second;
        return actor.ShouldClose() || (actor.IsClosing() && !actor.HasOutput());
    });

    std::vector<platform::SSocketPoll> sockets;
    sockets.reserve(m_connections.size() + 1);
    // The listener has index 0, so the loop over the connections below starts at 1.
    sockets.push_back({.socket = m_listener});
    for (const auto& [socket, actor] : m_connections)
        sockets.push_back({.socket = socket, .wantWrite = actor->HasOutput()});
    int error = 0;
    if (platform::PollSockets(sockets, error)) {
        m_failedAt = 254;
        m_error = error;
        CloseAll();
        return;
    }

    for (size_t i = 1; i < sockets.size(); ++i) {
        const platform::SSocketPoll& entry = sockets[i];
        // Looked up by socket, so that the entry can be erased through the iterator without
        // disturbing the loop, which runs over the separate vector.
        auto it = m_connections.find(entry.socket);
        if (it == m_connections.end()) continue;
        CActor& actor = *it->second;
        bool drop = false;
        if ((entry.readable || entry.broken) && !actor.IsClosing()) drop = actor.Receive();
        // A closing connection that the peer hung up on has nobody to send to.
        if (!drop && entry.broken && actor.IsClosing()) drop = true;
        if (!drop && actor.HasOutput()) drop = actor.SendPending();
        if (drop) m_connections.erase(it);
    }
    // Accepting comes last: new connections have no entry in sockets yet, and a failure in
    // AcceptAll clears the map the loop above works on.
    if (sockets[0].readable) AcceptAll();
}

}  // namespace velmora
