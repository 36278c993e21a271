/*
 * Interprets a response line by line and stores its body in memory or in a file. OnHeaderLine
 * takes the status line, then the headers, and the empty line leads to OnHeadersEnd, which decides
 * how the body is handled. OnBody stores the bytes and Complete commits the file. Failures return
 * true and leave a location number in m_failure.
 */
#include "net/http_response.h"

#include <cctype>

namespace velmora {

namespace {

// Failure locations of the response reader.
constexpr int kStatusLineEnd = 231;
constexpr int kEmptyHeaderName = 251;
constexpr int kHeaderLineEnd = 265;
constexpr int kNotChunked = 319;
constexpr int kNoLength = 328;
constexpr int kSizedBodySink = 349;
constexpr int kChunkSink = 442;
constexpr int kNoOutputFile = 500;

std::string Lower(std::string_view text) {
    std::string out(text);
    // ASCII only: bytes of multibyte characters stay as they are.
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool IsRedirectStatus(int status) { return status == 301 || status == 302 || status == 303 || status == 307; }

// Statuses whose responses never carry a body.
bool HasNoBody(int status) { return (status >= 100 && status < 200) || status == 204 || status == 304; }

}  // namespace

bool CHttpResponse::OnHeaderLine(std::string_view line) {
    if (m_headersDone) {
        // Trailers after a chunked body are not read.
        if (m_status >= 200) return false;
        // After an interim answer (100 Continue) the real one follows.
        Restart();
    }
    const bool endsInCrLf = line.ends_with("\r\n");
    if (!m_statusSeen) {
        if (!endsInCrLf) return Fail(kStatusLineEnd);
        m_statusSeen = true;
        m_status = 0;
        size_t space = line.find(' ');
        if (space != std::string_view::npos) {
            // "HTTP/1.1 200 OK" gives 200: the digits after the first space count, up to the next
            // non-digit. Without any the status stays 0.
            for (size_t i = space + 1; i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])); ++i) {
                // Stops after six digits at the latest, long before int could overflow.
                if (m_status > 99999) break;
                m_status = m_status * 10 + (line[i] - '0');
            }
        }
        return false;
    }
    if (!endsInCrLf) return Fail(kHeaderLineEnd);
    line.remove_suffix(2);
    if (line.empty()) return OnHeadersEnd();
    if (line.front() == ' ' || line.front() == '\t') {
        size_t start = line.find_first_not_of(" \t");
        // The name of the last header is kept for this. A continuation before any header is
        // ignored.
        if (!m_lastHeader.empty() && start != std::string_view::npos) m_headers[m_lastHeader] += line.substr(start);
        return false;
    }
    size_t colon = line.find(':');
    if (colon == 0) return Fail(kEmptyHeaderName);
    if (colon == std::string_view::npos) return Fail(kHeaderLineEnd);
    m_lastHeader = Lower(line.substr(0, colon));
    std::string_view value = line.substr(colon + 1);
    size_t start = value.find_first_not_of(" \t");
    // The entry is made even for an empty value, because OnHeadersEnd asks only whether some
    // headers are present.
    m_headers[m_lastHeader] += start == std::string_view::npos ? std::string_view() : value.substr(start);
    return false;
}

bool CHttpResponse::OnHeadersEnd() {
    m_headersDone = true;
    // An interim answer (100 Continue): the real one follows.
    if (m_status >= 100 && m_status < 200) return false;
    // Tested before the length rules, so a followed redirect needs neither a length nor chunked
    // encoding; its body is dropped anyway.
    if (m_options.followRedirects && IsRedirectStatus(m_status) && m_headers.count("location")) {
        m_redirect = true;
        return false;
    }
    if (m_headers.count("content-length") || HasNoBody(m_status)) return false;
    auto encoding = m_headers.find("transfer-encoding");
    if (encoding == m_headers.end()) return Fail(kNoLength);
    // Compared without regard to case, but it must be the only encoding: "gzip, chunked" fails.
    if (Lower(encoding->second) != "chunked") return Fail(kNotChunked);
    m_chunked = true;
    return false;
}

// Opens the file at the first need and does nothing once it is open. True on failure.
bool CHttpResponse::OpenOutput() {
    if (m_file.IsOpen()) return false;
    return m_file.Open(m_options.outputPath);
}

bool CHttpResponse::OnBody(std::string_view bytes) {
    if (m_redirect || bytes.empty()) return false;
    // The body arrives unframed either way; m_chunked only selects which location a storage
    // failure reports.
    const int sinkFailure = m_chunked ? kChunkSink : kSizedBodySink;
    if (!m_options.outputPath.empty()) {
        if (OpenOutput() || m_file.Write(bytes.data(), bytes.size())) return Fail(sinkFailure);
        return false;
    }
    // Compares with the room left rather than adding sizes, which could overflow. m_body never
    // exceeds the limit, so the difference cannot wrap. With a limit of 100 and 90 stored, 10
    // bytes fit and 11 fail.
    if (bytes.size() > m_options.memoryLimit - m_body.size()) return Fail(sinkFailure);
    m_body.append(bytes);
    return false;
}

bool CHttpResponse::Complete() {
    if (m_options.outputPath.empty()) return false;
    // An empty body still makes the (empty) file.
    if (OpenOutput() || m_file.Commit()) return Fail(kNoOutputFile);
    return false;
}

void CHttpResponse::Abandon() { m_file.Abandon(); }

// Keeps the options, so the output path and redirect setting hold for the next response. The file
// needs no reset, as a followed redirect never opens it.
void CHttpResponse::Restart() {
    m_status = 0;
    m_statusSeen = false;
    m_headersDone = false;
    m_redirect = false;
    m_chunked = false;
    m_headers.clear();
    m_lastHeader.clear();
    m_body.clear();
    m_failure = 0;
}

}  // namespace velmora
