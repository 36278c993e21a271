// One HTTP request carried out by libcurl without blocking: started once,
// then advanced by Poll (once per frame, or in a loop for blocking use).
// Redirects of GET requests are followed here, so that only 301, 302, 303
// and 307 are.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>

#include "net/http_failure.h"
#include "net/http_response.h"
#include "net/http_url.h"

namespace velmora {

struct SHttpRequest {
    SHttpUrl url;
    bool post = false;
    std::string body;
    // Extra headers, sent in name order after the usual ones; a
    // "User-Agent" here replaces the default.
    std::map<std::string, std::string> headers;
    // Full path of the output file; empty: the body is kept in memory.
    std::string outputPath;
    size_t memoryLimit = 64u << 20;
    // PEM certificates trusted for https:// besides the system's; empty:
    // the system's only.
    std::string caFile;
    // Limit for the whole request in ms; 0: none.
    long timeoutMs = 0;
    // False: an answer outside 2xx counts as a failed receive and leaves
    // the output file as it was.
    bool acceptErrorStatus = true;
};

struct SHttpResult {
    SHttpFailure failure;
    int status = 0;
    // In memory only; empty when the body went to the output file.
    std::string body;
};

inline constexpr const char* kHttpUserAgent = "CHttpSocket/1.0 (Windows) Velmora Framework";

class CHttpTransfer {
public:
    explicit CHttpTransfer(SHttpRequest request);
    ~CHttpTransfer();
    CHttpTransfer(const CHttpTransfer&) = delete;
    CHttpTransfer& operator=(const CHttpTransfer&) = delete;

    // True when the request cannot even start (Result says why).
    [[nodiscard]] bool Start();
    // Does what can be done without waiting; true once the request is over
    // (Result holds the outcome).
    bool Poll();
    // Sleeps until there is network activity or ms have passed.
    void Wait(int ms);
    const SHttpResult& Result() const { return m_result; }

    // Redirects followed before the redirect answer itself is the result.
    static constexpr int kMaxRedirects = 20;

private:
    struct SCurl;
    bool Configure();
    void Finish();

    SHttpRequest m_request;
    CHttpResponse m_response;
    SHttpResult m_result;
    std::unique_ptr<SCurl> m_curl;
    int m_redirects = 0;
    bool m_done = false;
};

}  // namespace velmora
