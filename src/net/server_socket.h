// The debug server's sockets: a listening socket and one handler per
// accepted connection, all polled once per frame without blocking.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <span>
#include <string>

namespace velmora {

// One accepted connection.
class CActor {
public:
    CActor(int socket, std::string peer) : m_socket(socket), m_peer(std::move(peer)) {}
    virtual ~CActor();
    CActor(const CActor&) = delete;
    CActor& operator=(const CActor&) = delete;

    // Received bytes; true closes the connection (after what is queued has
    // been sent).
    virtual bool OnReceive(std::span<const char> bytes);
    virtual bool ShouldClose() const { return false; }

    // Reads what arrived; true when the connection is to be closed.
    bool Receive();
    // Sends queued output; true when the connection failed.
    bool SendPending();
    bool HasOutput() const { return !m_output.empty(); }
    // Output not yet sent, oldest first.
    const std::deque<std::string>& Output() const { return m_output; }
    // No more reading: the connection closes once its output is out.
    bool IsClosing() const { return m_closing; }
    void SetClosing() { m_closing = true; }
    int Socket() const { return m_socket; }
    const std::string& Peer() const { return m_peer; }
    int FailedAt() const { return m_failedAt; }
    int SocketError() const { return m_error; }

    // Bytes read per call of Receive at most.
    static constexpr size_t kReceiveSize = 4095;

protected:
    void Queue(std::string bytes);

private:
    int m_socket;
    std::string m_peer;
    int m_failedAt = 0;
    int m_error = 0;
    bool m_closing = false;
    size_t m_sent = 0;
    std::deque<std::string> m_output;
};

class CActorFactory {
public:
    virtual ~CActorFactory() = default;
    virtual std::unique_ptr<CActor> Create(int socket, const std::string& peer) = 0;
};

class CServerSocket {
public:
    // address: dotted IPv4 the server binds to.
    CServerSocket(std::shared_ptr<CActorFactory> factory, uint16_t port, std::string address = "127.0.0.1");
    ~CServerSocket();
    CServerSocket(const CServerSocket&) = delete;
    CServerSocket& operator=(const CServerSocket&) = delete;

    // Starts listening on the first call (and again after a failure),
    // accepts, reads and writes what is ready. Never blocks.
    void Poll();

    bool IsListening() const { return m_listener >= 0; }
    size_t ConnectionCount() const { return m_connections.size(); }
    // Last failure: 175 socket, 203 bind, 209 listen, 254 poll, 271 accept.
    int FailedAt() const { return m_failedAt; }
    int SocketError() const { return m_error; }

    static constexpr size_t kMaxConnections = 64;
    static constexpr int kBacklog = 128;

private:
    void CloseAll();
    void AcceptAll();

    std::shared_ptr<CActorFactory> m_factory;
    uint16_t m_port;
    std::string m_address;
    int m_listener = -1;
    int m_failedAt = 0;
    int m_error = 0;
    std::map<int, std::unique_ptr<CActor>> m_connections;
};

}  // namespace velmora
