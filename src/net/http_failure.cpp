#include "net/http_failure.h"

#include <curl/curl.h>

namespace velmora {

namespace {

struct SCurlFailure {
    CURLcode curl;
    int code;
    int location;
};

// libcurl does in one transfer what the socket client did in steps; each
// error maps to the step where that client met the same fault.
constexpr SCurlFailure kCurlFailures[] = {
    {CURLE_URL_MALFORMAT, -1, kHttpLocationResolve},
    {CURLE_COULDNT_RESOLVE_HOST, -1, kHttpLocationResolve},
    {CURLE_COULDNT_RESOLVE_PROXY, -1, kHttpLocationResolve},
    // A connection is started without waiting, so a refusal shows as the
    // pending socket error.
    {CURLE_COULDNT_CONNECT, -2, kHttpLocationConnectPending},
    {CURLE_SSL_CONNECT_ERROR, -2, kHttpLocationConnectPending},
    {CURLE_PEER_FAILED_VERIFICATION, -2, kHttpLocationConnectPending},
    {CURLE_SSL_CERTPROBLEM, -2, kHttpLocationConnectPending},
    {CURLE_SSL_CIPHER, -2, kHttpLocationConnectPending},
    {CURLE_SSL_CACERT_BADFILE, -2, kHttpLocationConnectPending},
    {CURLE_SEND_ERROR, -2, 317},
    {CURLE_GOT_NOTHING, -3, kHttpLocationPeerClosed},
    {CURLE_PARTIAL_FILE, -3, kHttpLocationPeerClosed},
    {CURLE_WEIRD_SERVER_REPLY, -3, 231},
    {CURLE_OPERATION_TIMEDOUT, -3, kHttpLocationReceiveTimeout},
    {CURLE_RECV_ERROR, -3, kHttpLocationReceive},
    {CURLE_WRITE_ERROR, -3, 349},
};

}  // namespace

bool SHttpFailure::IsConnectionFailure() const {
    return code == -1 || location == kHttpLocationConnectPending || location == kHttpLocationReceiveTimeout;
}

SHttpFailure HttpFailureFromCurl(int curlCode, int systemError) {
    for (const SCurlFailure& entry : kCurlFailures)
        if (entry.curl == curlCode) return {entry.code, entry.location, systemError};
    return {-3, kHttpLocationReceive, systemError};
}

SHttpFailure HttpReadFailure(int location) { return {-3, location, 0}; }

}  // namespace velmora
