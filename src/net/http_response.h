// What a server answers to one request, as it arrives: the status line and
// header lines, then the body into memory (capped) or into an output file
// that replaces the old one only once the body is complete.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace velmora {

class CHttpResponse {
public:
    struct SOptions {
        // Full path of the output file; empty: the body is kept in memory.
        std::string outputPath;
        // Largest body kept in memory.
        size_t memoryLimit = 64u << 20;
        // Whether a 301, 302, 303 or 307 with a location is followed (its
        // body is then dropped).
        bool followRedirects = false;
    };

    explicit CHttpResponse(SOptions options) : m_options(std::move(options)) {}

    // One line as received, CR LF included. True on failure.
    [[nodiscard]] bool OnHeaderLine(std::string_view line);
    // Body bytes (already free of chunk framing). True on failure.
    [[nodiscard]] bool OnBody(std::string_view bytes);
    // The whole body has arrived: the output file is put in place. True on
    // failure.
    [[nodiscard]] bool Complete();
    // Forgets a partly written output file.
    void Abandon();
    // Starts over for the next response on the same request (a redirect).
    void Restart();
    void SetFollowRedirects(bool follow) { m_options.followRedirects = follow; }

    int Status() const { return m_status; }
    bool HeadersDone() const { return m_headersDone; }
    // The headers asked for a redirect that is followed.
    bool IsRedirect() const { return m_redirect; }
    // Lower-case names; repeated headers appended to each other.
    const std::map<std::string, std::string>& Headers() const { return m_headers; }
    const std::string& Body() const { return m_body; }
    // Where reading failed (the failure-location numbers scripts see), 0
    // when it did not.
    int FailureLocation() const { return m_failure; }

private:
    bool Fail(int location) {
        m_failure = location;
        return true;
    }
    bool OnHeadersEnd();
    bool OpenOutput();

    SOptions m_options;
    int m_status = 0;
    bool m_statusSeen = false;
    bool m_headersDone = false;
    bool m_redirect = false;
    bool m_chunked = false;
    std::map<std::string, std::string> m_headers;
    std::string m_lastHeader;
    std::string m_body;
    platform::CAtomicFileWriter m_file;
    int m_failure = 0;
};

}  // namespace velmora
