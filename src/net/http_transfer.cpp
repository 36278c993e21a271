/*
 * Drives one HTTP request through a libcurl multi handle that holds a single easy handle. Start
 * creates both and Configure loads the request into them; from then on Poll moves the transfer
 * along, while libcurl passes the head and the body to m_response through the two static
 * callbacks. When libcurl reports the end, Poll either sets up the next redirect hop or lets
 * Finish settle m_result. Start has to come before Poll and Wait, which use the handles it makes.
 * Start and Configure return true for failure, whereas true from Poll means the request is over.
 */
#include "net/http_transfer.h"

#include <string_view>
#include <utility>

#include <curl/curl.h>

namespace velmora {

namespace {

// The initialiser of a function-local static runs once even if several threads arrive together, so
// the global set-up precedes the first handle and is not repeated.
void InitCurlOnce() {
    static const bool kInitialised = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    (void)kInitialised;
}

// Header names and values that would break the request apart are left out.
bool IsSafeHeaderText(std::string_view text) { return text.find_first_of("\r\n") == std::string_view::npos; }

}  // namespace

struct CHttpTransfer::SCurl {
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    bool added = false;

    // The easy handle has to leave the multi handle before either is cleaned up. The header list
    // goes last because libcurl keeps a pointer to it, not a copy.
    ~SCurl() {
        if (added) curl_multi_remove_handle(multi, easy);
        if (easy) curl_easy_cleanup(easy);
        if (multi) curl_multi_cleanup(multi);
        curl_slist_free_all(headers);
    }

    // True from OnHeaderLine stops the transfer: for a non-empty line the 0 returned here differs
    // from the size libcurl expects, and it aborts with a write error. OnBody works the same way.
    static size_t OnHeader(char* data, size_t size, size_t count, void* self) {
        auto* transfer = static_cast<CHttpResponse*>(self);
        const size_t n = size * count;
        return transfer->OnHeaderLine(std::string_view(data, n)) ? 0 : n;
    }

    static size_t OnBody(char* data, size_t size, size_t count, void* self) {
        auto* transfer = static_cast<CHttpResponse*>(self);
        const size_t n = size * count;
        return transfer->OnBody(std::string_view(data, n)) ? 0 : n;
    }
};

// m_response takes its settings from m_request because the parameter has been moved from by then.
// This relies on m_request being declared before m_response.
CHttpTransfer::CHttpTransfer(SHttpRequest request)
    : m_request(std::move(request)),
      m_response({m_request.outputPath, m_request.memoryLimit, false}),
      m_curl(std::make_unique<SCurl>()) {}

// The handles carry a pointer to m_response as callback data, so they are destroyed before the
// response is abandoned.
CHttpTransfer::~CHttpTransfer() {
    m_curl.reset();
    m_response.Abandon();
}

// Runs for the first request and again for each redirect hop, hence the reset at the start. The
// easy handle must not be attached to the multi handle at this point; Poll detaches it before
// calling.
bool CHttpTransfer::Configure() {
    CURL* easy = m_curl->easy;
    curl_easy_reset(easy);
    const std::string url = HttpUrlText(m_request.url);
    // With m_redirects at 0 to 19 a redirect of a GET may be followed; at 20 the next redirect
    // answer is kept as the result.
    m_response.SetFollowRedirects(!m_request.post && m_redirects < kMaxRedirects);
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_TCP_NODELAY, 1L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, kHttpUserAgent);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &SCurl::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &m_response);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &SCurl::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &m_response);
    if (!m_request.caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, m_request.caFile.c_str());
    if (m_request.timeoutMs > 0) curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, m_request.timeoutMs);

    // The reset above made the handle forget the old list, so it can be freed before the new one
    // is built.
    curl_slist_free_all(m_curl->headers);
    m_curl->headers = nullptr;
    // "Accept:" and "Expect:" keep libcurl's own additions out of the
    // request.
    std::string lines[] = {"Connection: Keep-Alive", "Cache-Control: no-cache", "Accept:", "Expect:"};
    for (const std::string& line : lines) m_curl->headers = curl_slist_append(m_curl->headers, line.c_str());
    for (const auto& [name, value] : m_request.headers) {
        if (name.empty() || !IsSafeHeaderText(name) || !IsSafeHeaderText(value)) continue;
        // A header with an empty value is sent as "Name;" (libcurl would
        // drop "Name:").
        const std::string line = value.empty() ? name + ";" : name + ": " + value;
        m_curl->headers = curl_slist_append(m_curl->headers, line.c_str());
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, m_curl->headers);
    if (m_request.post) {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        // libcurl does not copy the POST data, so m_request.body must stay unchanged until the
        // transfer ends. The explicit size allows zero bytes inside the body.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_request.body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, m_request.body.data());
    }
    if (curl_multi_add_handle(m_curl->multi, easy) != CURLM_OK) return true;
    m_curl->added = true;
    return false;
}

bool CHttpTransfer::Start() {
    InitCurlOnce();
    m_curl->multi = curl_multi_init();
    m_curl->easy = curl_easy_init();
    if (!m_curl->multi || !m_curl->easy || Configure()) {
        // With the failure stored and m_done set, a later Poll returns true at once and does not
        // touch handles that may be null.
        m_result.failure = HttpFailureFromCurl(CURLE_FAILED_INIT, 0);
        m_result.failure.code = -1;
        m_done = true;
        return true;
    }
    return false;
}

bool CHttpTransfer::Poll() {
    if (m_done) return true;
    int running = 0;
    curl_multi_perform(m_curl->multi, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(m_curl->multi, &left)) {
        if (message->msg != CURLMSG_DONE || message->easy_handle != m_curl->easy) continue;
        // The message is invalid once the handle is removed, so its code is copied first. The
        // removal also lets Configure add the handle again for a redirect.
        const CURLcode code = message->data.result;
        curl_multi_remove_handle(m_curl->multi, m_curl->easy);
        m_curl->added = false;
        // Checked ahead of the curl code: a callback that stopped the transfer appears there as a
        // plain write error, while m_response knows where it failed.
        if (m_response.FailureLocation() != 0) {
            m_result.failure = HttpReadFailure(m_response.FailureLocation());
        } else if (code != CURLE_OK) {
            long error = 0;
            curl_easy_getinfo(m_curl->easy, CURLINFO_OS_ERRNO, &error);
            m_result.failure = HttpFailureFromCurl(code, static_cast<int>(error));
        } else if (!m_response.HeadersDone()) {
            // The peer closed before the head was complete.
            m_result.failure = HttpReadFailure(kHttpLocationPeerClosed);
        } else if (m_response.IsRedirect()) {
            char* location = nullptr;
            // libcurl gives the target as an absolute URL, even if the server sent a relative one;
            // the pointer stays null when there is no target.
            curl_easy_getinfo(m_curl->easy, CURLINFO_REDIRECT_URL, &location);
            SHttpUrl next;
            if (location && !ParseHttpUrl(location, next)) {
                ++m_redirects;
                m_request.url = next;
                m_response.Restart();
                // The next hop is under way and later Poll calls drive it. A missing or unusable
                // target, or a failed set-up, falls through to the failure below.
                if (!Configure()) return false;
            }
            m_result.failure = HttpFailureFromCurl(CURLE_URL_MALFORMAT, 0);
        } else if (!m_request.acceptErrorStatus && (m_response.Status() < 200 || m_response.Status() > 299)) {
            m_result.failure = HttpReadFailure(kHttpLocationReceive);
        } else if (m_response.Complete()) {
            m_result.failure = HttpReadFailure(m_response.FailureLocation());
        }
        Finish();
        return true;
    }
    return false;
}

void CHttpTransfer::Finish() {
    m_done = true;
    // After a failure the result's status and body keep their defaults of 0 and empty.
    if (m_result.failure.Failed()) {
        m_response.Abandon();
        return;
    }
    m_result.status = m_response.Status();
    m_result.body = m_response.Body();
}

void CHttpTransfer::Wait(int ms) {
    if (!m_done) curl_multi_poll(m_curl->multi, nullptr, 0, ms, nullptr);
}

}  // namespace velmora
