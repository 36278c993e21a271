// A small HTTP server on 127.0.0.1 for tests of the HTTP client: it runs on
// a thread of the test program, reads each request whole, records it and
// writes the reply a route gives, byte for byte. One request per
// connection; the connection is closed after the reply.
#pragma once

#include <atomic>
#include <cstdlib>
#include <functional>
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

class CLocalHttpServer {
public:
    using Route = std::function<SHttpTestReply(const SHttpTestRequest&)>;

    explicit CLocalHttpServer(Route route) : m_route(std::move(route)) {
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
        for (int fd : m_held) ::close(fd);
        ::close(m_listen);
    }
    CLocalHttpServer(const CLocalHttpServer&) = delete;
    CLocalHttpServer& operator=(const CLocalHttpServer&) = delete;

    int Port() const { return m_port; }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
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
            SHttpTestRequest request;
            if (!ReadRequest(fd, request)) {
                ::close(fd);
                continue;
            }
            {
                std::lock_guard lock(m_mutex);
                m_requests.push_back(request);
            }
            SHttpTestReply reply = m_route(request);
            WriteAll(fd, reply.bytes);
            if (reply.hang) {
                m_held.push_back(fd);
                continue;
            }
            ::shutdown(fd, SHUT_WR);
            ::close(fd);
        }
    }

    bool ReadSome(int fd, std::string& data) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0) return false;
        char buffer[65536];
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        data.append(buffer, static_cast<size_t>(n));
        return true;
    }

    bool ReadRequest(int fd, SHttpTestRequest& request) {
        std::string data;
        size_t end;
        while ((end = data.find("\r\n\r\n")) == std::string::npos)
            if (!ReadSome(fd, data)) return false;
        request.head = data.substr(0, end + 4);
        size_t length = 0;
        for (const char* name : {"\r\nContent-Length: ", "\r\ncontent-length: "}) {
            size_t at = request.head.find(name);
            if (at != std::string::npos) length = std::strtoul(request.head.c_str() + at + 18, nullptr, 10);
        }
        while (data.size() < end + 4 + length)
            if (!ReadSome(fd, data)) return false;
        request.body = data.substr(end + 4, length);
        size_t first = request.head.find(' ');
        size_t second = request.head.find(' ', first + 1);
        request.target = request.head.substr(first + 1, second - first - 1);
        return true;
    }

    static void WriteAll(int fd, const std::string& bytes) {
        size_t sent = 0;
        while (sent < bytes.size()) {
            ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += static_cast<size_t>(n);
        }
    }

    Route m_route;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<SHttpTestRequest> m_requests;
    std::vector<int> m_held;
};

// A reply with a Content-Length.
inline SHttpTestReply SizedReply(int status, const std::string& body, const std::string& extraHeaders = "") {
    return {"HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" +
            extraHeaders + "\r\n" + body};
}

}  // namespace velmora::test
