/*
 * Turns a byte stream into HTTP requests and writes the responses. OnReceive feeds head bytes one
 * at a time to Step, a state machine that collects the method, URI, version and header lines;
 * EndHeaders then builds the header map and decides whether a body follows. FinishRequest hands
 * the result to OnGet or OnPost, which derived classes override. All progress lives in members, so
 * a request may break off at any byte and go on in the next read.
 */
#include "net/http_actor.h"

#include <cctype>
#include <cstdio>
#include <ctime>

namespace velmora {

namespace {

// The cast matters: toupper and tolower are undefined for negative char values, which bytes above
// 127 can be.
char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A Content-Length value: digits only, at most max; true when it is not.
bool ParseLength(const std::string& text, size_t max, size_t& length) {
    if (text.empty()) return true;
    length = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return true;
        length = length * 10 + static_cast<size_t>(c - '0');
        // Checked after each digit, so a long number stops before it can overflow. With max 100,
        // "1000" passes 1, 10 and 100 and fails at 1000.
        if (length > max) return true;
    }
    return false;
}

}  // namespace

bool CHttpActor::OnReceive(std::span<const char> bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
        if (m_state == EState::BODY) {
            // Takes no more than the body still needs. With 500 bytes left here and 200 missing,
            // the other 300 start the next request.
            const size_t take = std::min(bytes.size() - at, m_contentLength - m_body.size());
            m_body.append(bytes.data() + at, take);
            at += take;
            if (m_body.size() == m_contentLength && FinishRequest()) return true;
            continue;
        }
        // The old request is cleared only when the next one's first byte arrives, so its URI,
        // headers and body stay valid while a handler runs.
        if (m_state == EState::NEW) {
            m_method.clear();
            m_post = false;
            m_uri.clear();
            m_version.clear();
            m_carriageReturn = false;
            m_line.clear();
            m_lines.clear();
            m_headers.clear();
            m_contentLength = 0;
            m_headBytes = 0;
            m_body.clear();
            m_state = EState::METHOD;
        }
        // Counts every head byte, line ends included: byte 65536 is still accepted, the next one
        // closes the connection.
        if (++m_headBytes > kMaxHead) return true;
        if (Step(bytes[at++])) return true;
    }
    return false;
}

bool CHttpActor::Step(char c) {
    switch (m_state) {
    case EState::METHOD:
        if (c != ' ') {
            // No method we answer is longer.
            if (m_method.size() >= 4) return true;
            m_method += Upper(c);
            return false;
        }
        // The method was upper-cased while it was read, so "get" passes too.
        if (m_method != "GET" && m_method != "POST") return true;
        m_post = m_method == "POST";
        m_state = EState::URI;
        return false;
    case EState::URI:
        if (c == ' ')
            m_state = EState::VERSION;
        else
            m_uri += c;
        return false;
    case EState::VERSION:
        // A carriage return is remembered across calls because its line feed may come in a later
        // read. Anything but a line feed after it is malformed.
        if (m_carriageReturn) {
            if (c != '\n') return true;
            m_carriageReturn = false;
            m_state = EState::HEADERS;
        } else if (c == '\r') {
            m_carriageReturn = true;
        } else {
            m_version += c;
        }
        return false;
    case EState::HEADERS:
        if (m_carriageReturn) {
            if (c != '\n') return true;
            m_carriageReturn = false;
            // An empty line ends the head. Header lines are split into name and value only there,
            // when folded lines have been joined.
            if (m_line.empty()) return EndHeaders();
            if (IsBlank(m_line[0])) {
                // A folded line continues the one before it.
                size_t start = m_line.find_first_not_of(" \t");
                if (!m_lines.empty() && start != std::string::npos) m_lines.back() += m_line.substr(start);
            } else {
                m_lines.push_back(std::move(m_line));
            }
            m_line.clear();
        } else if (c == '\r') {
            m_carriageReturn = true;
        } else {
            m_line += c;
        }
        return false;
    // NEW and BODY never get here, as OnReceive handles them itself.
    default: return true;
    }
}

bool CHttpActor::EndHeaders() {
    for (const std::string& line : m_lines) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string name = line.substr(0, colon);
        for (char& c : name) c = Lower(c);
        size_t start = colon + 1;
        while (start < line.size() && IsBlank(line[start])) ++start;
        // "Content-Length: 42" is stored as "content-length" with "42". If a name repeats, the
        // last value wins.
        m_headers[name] = line.substr(start);
    }
    if (!m_post) return FinishRequest();
    const std::string* length = Header("content-length");
    // A POST must state its length. Head and body share kMaxRequest: a head of 1000 bytes leaves
    // 1047576 for the body. m_headBytes is at most kMaxHead, so the subtraction cannot wrap.
    if (!length || ParseLength(*length, kMaxRequest - m_headBytes, m_contentLength)) return true;
    // Finished here, because the BODY state acts only when more bytes arrive and the request would
    // wait for them unanswered.
    if (m_contentLength == 0) return FinishRequest();
    m_body.reserve(m_contentLength);
    m_state = EState::BODY;
    return false;
}

// The state is reset before the handler runs, so the next byte starts a new request. The result is
// always false, in the form the parsing steps return.
bool CHttpActor::FinishRequest() {
    m_state = EState::NEW;
    if (m_post)
        OnPost(m_uri, m_body);
    else
        OnGet(m_uri);
    return false;
}

// The pointer is good until the next request clears the map.
const std::string* CHttpActor::Header(const std::string& name) const {
    auto it = m_headers.find(name);
    return it == m_headers.end() ? nullptr : &it->second;
}

// The default handlers send nothing, so a derived class must override those for the methods it
// answers.
void CHttpActor::OnGet(const std::string& /*uri*/) {}

void CHttpActor::OnPost(const std::string& /*uri*/, std::string_view /*body*/) {}

void CHttpActor::SendResponse(std::string_view body) { SendResponse("200 OK", body, true, {}); }

void CHttpActor::SendResponse(std::string_view status, std::string_view body, bool keepAlive) {
    SendResponse(status, body, keepAlive, {});
}

void CHttpActor::SendResponse(std::string_view status, std::string_view body, bool keepAlive,
                              const HttpHeaderList& headers) {
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char date[64];
    std::snprintf(date, sizeof date, "%s, %02d %s %d %d:%02d:%02d GMT", kDays[utc.tm_wday % 7], utc.tm_mday,
                  kMonths[utc.tm_mon % 12], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    std::string out = "HTTP/1.1 ";
    out += status;
    out += "\r\nDate: ";
    out += date;
    out += "\r\nConnection: ";
    out += keepAlive ? "Keep-Alive" : "close";
    out += "\r\nContent-Type: text/html\r\nContent-Length: ";
    // Counts bytes, not characters, which is what the client needs to find the end of the body.
    out += std::to_string(body.size());
    out += "\r\n";
    for (const auto& [name, value] : headers) out += name + ": " + value + "\r\n";
    out += "\r\n";
    out += body;
    Queue(std::move(out));
}

}  // namespace velmora
