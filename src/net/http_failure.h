// Failures of a request as scripts see them: the stage that failed (-1
// starting, -2 sending, -3 receiving) and the failure location with the
// system's error number.
#pragma once

namespace velmora {

struct SHttpFailure {
    // -1, -2 or -3; 0 when nothing failed.
    int code = 0;
    int location = 0;
    int systemError = 0;

    bool Failed() const { return code != 0; }
    // The fault lies in reaching the server (name, connection, handshake,
    // time limit) rather than in the exchange itself.
    bool IsConnectionFailure() const;
};

// Failure locations scripts know.
inline constexpr int kHttpLocationResolve = 111;
inline constexpr int kHttpLocationPeerClosed = 160;
inline constexpr int kHttpLocationConnectPending = 289;
inline constexpr int kHttpLocationReceiveTimeout = 374;
inline constexpr int kHttpLocationReceive = 423;

// The failure for a libcurl result code (the one table of them); an
// unknown code counts as a failed receive.
SHttpFailure HttpFailureFromCurl(int curlCode, int systemError);

// A failure the response reader found at location.
SHttpFailure HttpReadFailure(int location);

}  // namespace velmora
