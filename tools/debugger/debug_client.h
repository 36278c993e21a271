// One request to a game's debug server, as the command line asks it.
#pragma once

#include <cstdint>
#include <string>

namespace velmora {

struct SDebugReply {
    bool failed = false;
    // The failure, or the status line.
    std::string message;
    std::string body;
};

// Sends one request (method GET or POST) to address:port and reads the
// response; the server keeps connections open, so the body ends at its
// Content-Length.
SDebugReply AskDebugServer(const std::string& address, uint16_t port, const std::string& method,
                           const std::string& path, const std::string& body);

}  // namespace velmora
