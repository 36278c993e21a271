/*
 * Opens, accepts, reads, writes and polls IPv4 TCP sockets as plain descriptors, which the caller
 * owns and ends with CloseSocket. ListenTcp gives a listener, AcceptTcp takes connections from it,
 * and PollSockets tells which are ready for ReceiveSome or SendSome. On failure errno is copied
 * out before close can overwrite it.
 */
#include "platform/socket.h"

#include <cerrno>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora::platform {

namespace {

bool MakeNonBlocking(int socket) {
    // The old flags are read first so that adding O_NONBLOCK keeps them. True on failure.
    int flags = ::fcntl(socket, F_GETFL, 0);
    return flags < 0 || ::fcntl(socket, F_SETFL, flags | O_NONBLOCK) < 0;
}

void SetNoDelay(int socket) {
    int on = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// An interrupted call counts as not ready: the caller comes back later instead of looping here.
bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

}  // namespace

int ListenTcp(const std::string& address, uint16_t port, int backlog, int& failedAt, int& error) {
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(port);
    // inet_pton takes no host names and sets no errno for a malformed address, hence EINVAL. The
    // failure is reported as the bind step although no socket exists yet.
    if (::inet_pton(AF_INET, address.c_str(), &where.sin_addr) != 1) {
        failedAt = 203;
        error = EINVAL;
        return -1;
    }
    int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0 || MakeNonBlocking(socket)) {
        failedAt = 175;
        error = errno;
        if (socket >= 0) ::close(socket);
        return -1;
    }
    linger off{};
    ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &off, sizeof off);
    // Must be set before bind; it lets a restarted server take the port while old connections
    // linger in TIME_WAIT.
    int on = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    SetNoDelay(socket);
    if (::bind(socket, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0) {
        failedAt = 203;
        error = errno;
        ::close(socket);
        return -1;
    }
    if (::listen(socket, backlog) != 0) {
        failedAt = 209;
        error = errno;
        ::close(socket);
        return -1;
    }
    return socket;
}

int AcceptTcp(int listener, std::string& peerAddress, int& error) {
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    // On Linux an accepted socket does not inherit O_NONBLOCK from the listener, so it is asked
    // for here.
    int socket = ::accept4(listener, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (socket < 0) {
        // ECONNABORTED means the peer left before it was accepted, which is treated like an empty
        // queue and not as a listener failure.
        error = WouldBlock(errno) || errno == ECONNABORTED ? 0 : errno;
        return -1;
    }
    SetNoDelay(socket);
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
    peerAddress = text;
    return socket;
}

ESocketIo ReceiveSome(int socket, std::span<char> buffer, size_t& transferred, int& error) {
    transferred = 0;
    ssize_t n = ::recv(socket, buffer.data(), buffer.size(), 0);
    if (n > 0) {
        transferred = static_cast<size_t>(n);
        return ESocketIo::DONE;
    }
    // Zero means the peer has finished sending. An empty buffer would also give zero, so callers
    // must pass room for at least one byte.
    if (n == 0) return ESocketIo::CLOSED;
    error = errno;
    return WouldBlock(error) ? ESocketIo::WOULD_BLOCK : ESocketIo::FAILED;
}

ESocketIo SendSome(int socket, std::span<const char> bytes, size_t& transferred, int& error) {
    transferred = 0;
    ssize_t n = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    // The count may be short: if 4 of 10 bytes are taken, transferred is 4 and the caller must
    // send the other 6 later.
    if (n >= 0) {
        transferred = static_cast<size_t>(n);
        return ESocketIo::DONE;
    }
    error = errno;
    return WouldBlock(error) ? ESocketIo::WOULD_BLOCK : ESocketIo::FAILED;
}

int ConnectTcp(const std::string& address, uint16_t port, int& error) {
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.c_str(), &where.sin_addr) != 1) {
        error = EINVAL;
        return -1;
    }
    int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        error = errno;
        return -1;
    }
    // The socket is left blocking, so this waits for the connection to be made or refused.
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0) {
        error = errno;
        ::close(socket);
        return -1;
    }
    return socket;
}

void CloseSocket(int socket) {
    if (socket >= 0) ::close(socket);
}

bool PollSockets(std::span<SSocketPoll> sockets, int& error) {
    std::vector<pollfd> fds(sockets.size());
    for (size_t i = 0; i < sockets.size(); ++i) {
        // poll skips a negative descriptor, so an entry with socket -1 comes back with its three
        // result flags false.
        fds[i].fd = sockets[i].socket;
        // POLLOUT is asked for only on request, so writable stays false without wantWrite.
        fds[i].events = static_cast<short>(POLLIN | (sockets[i].wantWrite ? POLLOUT : 0));
    }
    int n = ::poll(fds.data(), fds.size(), 0);
    if (n < 0) {
        error = errno;
        // An interrupted poll counts as nothing ready: the flags are cleared below and the call
        // succeeds, though error holds EINTR.
        if (error == EINTR)
            n = 0;
        else
            return true;
    }
    for (size_t i = 0; i < sockets.size(); ++i) {
        const short got = n > 0 ? fds[i].revents : 0;
        sockets[i].readable = (got & POLLIN) != 0;
        sockets[i].writable = (got & POLLOUT) != 0;
        // poll reports these three conditions without their being asked for.
        sockets[i].broken = (got & (POLLERR | POLLHUP | POLLNVAL)) != 0;
    }
    return false;
}

}  // namespace velmora::platform
