// URLs of script requests and redirects: scheme, host, port, a normalised
// path and the query.
#pragma once

#include <string>
#include <string_view>

namespace velmora {

struct SHttpUrl {
    // "https" when the URL asks for it; every other scheme is spoken as
    // plain HTTP.
    bool secure = false;
    std::string host;
    // 0 when the URL names none.
    int port = 0;
    // Begins with "/"; "." and ".." segments resolved.
    std::string path = "/";
    // With its leading "?", or empty.
    std::string query;

    std::string RequestPath() const { return path + query; }
};

// Splits text. A URL without a path after the host asks for "/". True when
// no host can be found or the port is not a number of 1 ... 65535.
[[nodiscard]] bool ParseHttpUrl(std::string_view text, SHttpUrl& url);

// Drops "." segments and lets ".." remove the segment before it; a trailing
// "/" is kept.
std::string NormaliseUrlPath(std::string_view path);

// The URL as libcurl reads it; bytes that may not stand in a request line
// (controls, blanks, bytes above 0x7E) are percent-encoded.
std::string HttpUrlText(const SHttpUrl& url);

}  // namespace velmora
