/*
 * Turns URL text into an SHttpUrl and back into text for libcurl. ParseHttpUrl cuts out scheme,
 * host, port, path and query in that order and has NormaliseUrlPath resolve the path; HttpUrlText
 * joins the pieces again and escapes bytes that cannot stand in a request. The bool functions here
 * return true for failure or mismatch.
 */
#include "net/http_url.h"

#include <cctype>
#include <vector>

namespace velmora {

namespace {

// Returns false when text does start with prefix. Only text is lowered, so prefix must be given in
// lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return true;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return true;
    return false;
}

void AppendEscaped(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // "#" is escaped because it would start a fragment and cut off the rest. "%" passes
        // through, so sequences that are already escaped are not escaped twice. A blank becomes
        // "%20".
        if (byte <= 0x20 || byte >= 0x7F || c == '#') {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        } else {
            out += c;
        }
    }
}

}  // namespace

// "/a/b/../c/" gives "/a/c/", "/a//b" gives "/a/b", and ".." at the root has no effect. The scan
// starts at 1 because the path is expected to begin with "/".
std::string NormaliseUrlPath(std::string_view path) {
    std::vector<std::string_view> segments;
    size_t start = 1;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view segment = path.substr(start, end - start);
        if (segment == "..") {
            if (!segments.empty()) segments.pop_back();
        } else if (segment != "." && (!segment.empty() || end == path.size())) {
            segments.push_back(segment);
        }
        start = end + 1;
    }
    std::string out;
    for (std::string_view segment : segments) {
        out += '/';
        out += segment;
    }
    // A path that ended in "/", ".", or ".." names a directory.
    const bool directory = out.empty() || path.ends_with("/") || path.ends_with("/.") || path.ends_with("/..");
    // "/a/b/.." has become "/a" here and gets its "/" back; a kept empty last segment has already
    // supplied one.
    if (directory && (out.empty() || out.back() != '/')) out += '/';
    return out;
}

// "example.com:8080?x=1" gives port 8080, path "/" and query "?x=1". url is reset first and filled
// step by step, so after a failure it may be partly set.
bool ParseHttpUrl(std::string_view text, SHttpUrl& url) {
    url = SHttpUrl{};
    size_t hostStart = 0;
    if (size_t scheme = text.find("://"); scheme != std::string_view::npos) {
        url.secure = !StartsWithNoCase(text, "https://") && scheme == 5;
        hostStart = scheme + 3;
    }
    size_t slash = text.find('/', hostStart);
    // Without a path the query may follow the host directly.
    size_t hostEnd = std::min(slash, text.find('?', hostStart));
    if (hostEnd == std::string_view::npos) hostEnd = text.size();
    std::string_view authority = text.substr(hostStart, hostEnd - hostStart);
    if (size_t colon = authority.find(':'); colon != std::string_view::npos) {
        std::string_view port = authority.substr(colon + 1);
        authority = authority.substr(0, colon);
        // At most five digits means at most 99999, so the sum below cannot overflow before the
        // range check.
        if (port.empty() || port.size() > 5) return true;
        int value = 0;
        for (char c : port) {
            if (c < '0' || c > '9') return true;
            value = value * 10 + (c - '0');
        }
        if (value < 1 || value > 65535) return true;
        url.port = value;
    }
    if (authority.empty()) return true;
    // Only name characters: anything else would read as user information
    // or an address literal.
    for (char c : authority)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.' && c != '_') return true;
    url.host = authority;
    std::string_view rest = text.substr(hostEnd);
    size_t question = rest.find('?');
    // The path is cut at the first "?" before it is normalised, which leaves slashes and dots in
    // the query alone.
    std::string_view path = rest.substr(0, question);
    if (question != std::string_view::npos) url.query = rest.substr(question);
    url.path = path.empty() ? std::string("/") : NormaliseUrlPath(path);
    return false;
}

std::string HttpUrlText(const SHttpUrl& url) {
    std::string out = url.secure ? "https://" : "http://";
    AppendEscaped(out, url.host);
    // Port 0 means none was named, and libcurl then uses the default of the scheme.
    if (url.port != 0) out += ":" + std::to_string(url.port);
    AppendEscaped(out, url.path);
    AppendEscaped(out, url.query);
    return out;
}

}  // namespace velmora
