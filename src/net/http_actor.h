// An HTTP/1.1 connection: an incremental request parser (requests may come
// in pieces and several in one read) and the response writer.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/server_socket.h"

namespace velmora {

using HttpHeaderList = std::vector<std::pair<std::string, std::string>>;

class CHttpActor : public CActor {
public:
    using CActor::CActor;

    // Parses what arrived; true on a malformed or oversized request, which
    // closes the connection without an answer.
    bool OnReceive(std::span<const char> bytes) override;

    // "200 OK", keep-alive.
    void SendResponse(std::string_view body);
    void SendResponse(std::string_view status, std::string_view body, bool keepAlive, const HttpHeaderList& headers);
    void SendResponse(std::string_view status, std::string_view body, bool keepAlive);

    // Largest request (head and body) and head a connection may send.
    static constexpr size_t kMaxRequest = size_t{1} << 20;
    static constexpr size_t kMaxHead = size_t{64} << 10;

protected:
    virtual void OnGet(const std::string& uri);
    virtual void OnPost(const std::string& uri, std::string_view body);

    // Header value by lower-case name; null when absent.
    const std::string* Header(const std::string& name) const;

private:
    enum class EState { NEW, METHOD, URI, VERSION, HEADERS, BODY };

    // Each returns true when the request is malformed.
    bool Step(char c);
    bool EndHeaders();
    bool FinishRequest();

    EState m_state = EState::NEW;
    std::string m_method;
    bool m_post = false;
    std::string m_uri;
    std::string m_version;
    bool m_carriageReturn = false;
    std::string m_line;
    std::vector<std::string> m_lines;
    std::map<std::string, std::string> m_headers;
    size_t m_contentLength = 0;
    size_t m_headBytes = 0;
    std::string m_body;
};

}  // namespace velmora
