/*
 * Performs one blocking HTTP exchange per call: connect, send the whole request, read until the
 * announced body length has arrived, close. Each failure comes back as a reply with failed set and
 * a readable message. The socket is closed on every path after a successful connect.
 */
#include "debug_client.h"

#include <cctype>
#include <cstring>
#include <span>

#include "platform/socket.h"

namespace velmora {

namespace {

// Largest response the client reads.
constexpr size_t kMaxResponse = size_t{64} << 20;

SDebugReply Failure(std::string message) { return {true, std::move(message), {}}; }

// The Content-Length of a response head; npos when absent or malformed.
size_t ContentLength(const std::string& head) {
    size_t at = 0;
    // The first line break found ends the status line, so matching starts at the first header.
    while ((at = head.find("\r\n", at)) != std::string::npos) {
        at += 2;
        static constexpr char kName[] = "content-length:";
        // Keeps the comparison below inside the string, and ends the search after the last header.
        if (head.size() - at < sizeof kName - 1) break;
        bool same = true;
        for (size_t k = 0; k + 1 < sizeof kName && same; ++k)
            same = std::tolower(static_cast<unsigned char>(head[at + k])) == kName[k];
        if (!same) continue;
        size_t value = 0;
        size_t i = at + sizeof kName - 1;
        while (i < head.size() && head[i] == ' ') ++i;
        bool digits = false;
        for (; i < head.size() && head[i] >= '0' && head[i] <= '9'; ++i) {
            value = value * 10 + static_cast<size_t>(head[i] - '0');
            // Checked after each digit, so value cannot overflow however many digits follow.
            if (value > kMaxResponse) return std::string::npos;
            digits = true;
        }
        return digits ? value : std::string::npos;
    }
    return std::string::npos;
}

}  // namespace

SDebugReply AskDebugServer(const std::string& address, uint16_t port, const std::string& method,
                           const std::string& path, const std::string& body) {
    int error = 0;
    const int socket = platform::ConnectTcp(address, port, error);
    if (socket < 0)
        return Failure("cannot connect to " + address + ":" + std::to_string(port) + " (" + std::strerror(error) + ")");
    std::string request = method + " " + path + " HTTP/1.1\r\nHost: " + address + "\r\n";
    if (method == "POST") request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    request += "\r\n";
    if (method == "POST") request += body;
    // One send may take only part of the request; the loop continues from the first unsent byte.
    for (size_t at = 0; at < request.size();) {
        size_t sent = 0;
        if (platform::SendSome(socket, std::span(request).subspan(at), sent, error) != platform::ESocketIo::DONE) {
            platform::CloseSocket(socket);
            return Failure(std::string("sending failed (") + std::strerror(error) + ")");
        }
        at += sent;
    }
    std::string response;
    size_t headEnd = std::string::npos;
    size_t length = std::string::npos;
    char buffer[4096];
    for (;;) {
        // With "HTTP/1.1 200 OK", "Content-Length: 5" and body "hello", headEnd is 38 and the loop
        // ends at 43 bytes. A length of 0 ends it right after the head.
        if (headEnd != std::string::npos && response.size() - headEnd >= length) break;
        size_t got = 0;
        const platform::ESocketIo result = platform::ReceiveSome(socket, buffer, got, error);
        if (result != platform::ESocketIo::DONE) break;
        response.append(buffer, got);
        if (response.size() > kMaxResponse) break;
        if (headEnd == std::string::npos) {
            const size_t end = response.find("\r\n\r\n");
            if (end == std::string::npos) continue;
            headEnd = end + 4;
            // Passes the last header with its line break but without the blank line.
            length = ContentLength(response.substr(0, end + 2));
            if (length == std::string::npos) {
                platform::CloseSocket(socket);
                return Failure("the server's answer has no length");
            }
        }
    }
    platform::CloseSocket(socket);
    // Reached also after a receive error or the size limit; what counts is whether the body is
    // complete.
    if (headEnd == std::string::npos || response.size() - headEnd < length)
        return Failure("the server closed the connection without a whole answer");
    // An HTTP error status is not a failure here: failed stays false, and the caller must read the
    // status line in message.
    SDebugReply reply;
    reply.message = response.substr(0, response.find("\r\n"));
    reply.body = response.substr(headEnd, length);
    return reply;
}

}  // namespace velmora
