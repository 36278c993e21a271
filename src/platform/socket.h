// Non-blocking TCP sockets for the debug server: a thin layer over the
// system calls so that nothing above it sees a system header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace velmora::platform {

// Result of a non-blocking read or write.
enum class ESocketIo { DONE, WOULD_BLOCK, CLOSED, FAILED };

// A listening socket bound to address (dotted IPv4) and port, non-blocking,
// SO_REUSEADDR and TCP_NODELAY on, linger off. -1 on failure with the step
// (175 socket, 203 bind, 209 listen) and errno in the out parameters.
int ListenTcp(const std::string& address, uint16_t port, int backlog, int& failedAt, int& error);

// Accepts one pending connection, made non-blocking with TCP_NODELAY on;
// -1 when none is waiting or on failure (error 0 when none was waiting).
int AcceptTcp(int listener, std::string& peerAddress, int& error);

// Reads at most buffer.size() bytes; transferred holds the count.
ESocketIo ReceiveSome(int socket, std::span<char> buffer, size_t& transferred, int& error);
// Writes what the socket takes now; never raises SIGPIPE.
ESocketIo SendSome(int socket, std::span<const char> bytes, size_t& transferred, int& error);

// A blocking connection to address:port (dotted IPv4) for command-line
// clients; -1 on failure with errno in error.
int ConnectTcp(const std::string& address, uint16_t port, int& error);

void CloseSocket(int socket);

struct SSocketPoll {
    int socket = -1;
    bool wantWrite = false;
    bool readable = false;
    bool writable = false;
    // Hung up or in error: reading tells which.
    bool broken = false;
};

// Tests readiness with a zero wait. True on failure (error set).
bool PollSockets(std::span<SSocketPoll> sockets, int& error);

}  // namespace velmora::platform
