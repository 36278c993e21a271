// A small HTTP server on 127.0.0.1 for tests of the HTTP client: it runs on
// a thread of the test program, reads each request whole, records it and
// writes the reply a route gives, byte for byte. One request per
// connection; the connection is closed after the reply. Connections are
// plain TCP unless a transport says otherwise (TLS: local_tls_server.h).
#pragma once

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora::test {

struct SHttpTestRequest {
    // Request line and headers, up to and including the blank line.
    std::string head;
    std::string body;
    // The target of the request line ("/path?query").
    std::string target;
};

struct SHttpTestReply {
    std::string bytes;
    // Keep the connection open without answering until the server stops.
    bool hang = false;
};

// One accepted connection; closing it is the destructor's work.
class IServerConnection {
public:
    virtual ~IServerConnection() = default;
    // Bytes read; 0 when the peer closed, negative on error.
    virtual ssize_t Read(char* buffer, size_t size) = 0;
    virtual ssize_t Write(const char* data, size_t size) = 0;
    // Data already received that a poll of the socket would not show.
    virtual bool HasBuffered() const { return false; }
    virtual int Socket() const = 0;
};

class CPlainConnection : public IServerConnection {
public:
    explicit CPlainConnection(int fd) : m_fd(fd) {}
    ~CPlainConnection() override {
        ::shutdown(m_fd, SHUT_WR);
        ::close(m_fd);
    }
    CPlainConnection(const CPlainConnection&) = delete;
    CPlainConnection& operator=(const CPlainConnection&) = delete;
    ssize_t Read(char* buffer, size_t size) override { return ::recv(m_fd, buffer, size, 0); }
    ssize_t Write(const char* data, size_t size) override { return ::send(m_fd, data, size, MSG_NOSIGNAL); }
    int Socket() const override { return m_fd; }

private:
    int m_fd;
};

struct SServerTransport {
    std::string scheme = "http";
    // Takes over an accepted socket; null drops it (a failed handshake).
    std::function<std::unique_ptr<IServerConnection>(int fd)> accept = [](int fd) {
        return std::make_unique<CPlainConnection>(fd);
    };
};

class CLocalHttpServer {
public:
    using Route = std::function<SHttpTestReply(const SHttpTestRequest&)>;

    explicit CLocalHttpServer(Route route, SServerTransport transport = {})
        : m_route(std::move(route)), m_transport(std::move(transport)) {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        int on = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listen, 16);
        socklen_t length = sizeof address;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~CLocalHttpServer() {
        m_stop = true;
        m_thread.join();
        m_held.clear();
        ::close(m_listen);
    }
    CLocalHttpServer(const CLocalHttpServer&) = delete;
    CLocalHttpServer& operator=(const CLocalHttpServer&) = delete;

    int Port() const { return m_port; }
    std::string Url(const std::string& path) const {
        return m_transport.scheme + "://127.0.0.1:" + std::to_string(m_port) + path;
    }
    std::vector<SHttpTestRequest> Requests() {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

    // A port on which nothing listens (bound, then closed).
    static int UnusedPort() {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        ::close(fd);
        return ntohs(address.sin_port);
    }

private:
    void Serve() {
        while (!m_stop) {
            pollfd p{m_listen, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0) continue;
            std::unique_ptr<IServerConnection> connection = m_transport.accept(fd);
            SHttpTestRequest request;
            if (!connection || !ReadRequest(*connection, request)) continue;
            {
                std::lock_guard lock(m_mutex);
                m_requests.push_back(request);
            }
            SHttpTestReply reply = m_route(request);
            WriteAll(*connection, reply.bytes);
            if (reply.hang) m_held.push_back(std::move(connection));
        }
    }

    static bool ReadSome(IServerConnection& connection, std::string& data) {
        pollfd p{connection.Socket(), POLLIN, 0};
        if (!connection.HasBuffered() && ::poll(&p, 1, 5000) <= 0) return false;
        char buffer[65536];
        ssize_t n = connection.Read(buffer, sizeof buffer);
        if (n <= 0) return false;
        data.append(buffer, static_cast<size_t>(n));
        return true;
    }

    static bool ReadRequest(IServerConnection& connection, SHttpTestRequest& request) {
        std::string data;
        size_t end;
        while ((end = data.find("\r\n\r\n")) == std::string::npos)
            if (!ReadSome(connection, data)) return false;
        request.head = data.substr(0, end + 4);
        size_t length = 0;
        for (const char* name : {"\r\nContent-Length: ", "\r\ncontent-length: "}) {
            size_t at = request.head.find(name);
            if (at != std::string::npos) length = std::strtoul(request.head.c_str() + at + 18, nullptr, 10);
        }
        while (data.size() < end + 4 + length)
            if (!ReadSome(connection, data)) return false;
        request.body = data.substr(end + 4, length);
        size_t first = request.head.find(' ');
        size_t second = request.head.find(' ', first + 1);
        request.target = request.head.substr(first + 1, second - first - 1);
        return true;
    }

    static void WriteAll(IServerConnection& connection, const std::string& bytes) {
        size_t sent = 0;
        while (sent < bytes.size()) {
            ssize_t n = connection.Write(bytes.data() + sent, bytes.size() - sent);
            if (n <= 0) return;
            sent += static_cast<size_t>(n);
        }
    }

    Route m_route;
    SServerTransport m_transport;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<SHttpTestRequest> m_requests;
    std::vector<std::unique_ptr<IServerConnection>> m_held;
};

// A reply with a Content-Length.
inline SHttpTestReply SizedReply(int status, const std::string& body, const std::string& extraHeaders = "") {
    return {"HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" +
            extraHeaders + "\r\n" + body};
}

}  // namespace velmora::test
