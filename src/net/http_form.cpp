/*
 * Builds the pieces of a multipart/form-data request. A caller makes a header for each part, picks
 * a boundary that no part contains, and joins the parts with it. The content type must name the
 * same boundary as the body.
 */
#include "net/http_form.h"

namespace velmora {

std::string FormDataHeader(std::string_view name) {
    return "Content-Disposition: form-data; name=\"" + std::string(name) + "\"";
}

std::string FileDataHeader(std::string_view name, std::string_view filename) {
    return FormDataHeader(name) + "; filename=\"" + std::string(filename) + "\"";
}

std::string MultipartBoundary(const std::vector<SMultipartPart>& parts, int64_t unixTime) {
    std::string boundary = std::to_string(unixTime);
    // A boundary inside the data would cut a part short at the server.
    for (bool clash = true; clash;) {
        clash = false;
        for (const SMultipartPart& part : parts) {
            if (part.data.find("--" + boundary) != std::string::npos ||
                part.header.find("--" + boundary) != std::string::npos) {
                clash = true;
                // The scan starts over, since the part that clashed may hold the longer boundary
                // too. If a part contains "--1700000000", the next try is "1700000000x". It ends
                // once the boundary outgrows the parts.
                boundary += 'x';
                break;
            }
        }
    }
    return boundary;
}

// No parts give only the closing line.
std::string MultipartBody(const std::vector<SMultipartPart>& parts, std::string_view boundary) {
    std::string body;
    for (const SMultipartPart& part : parts) {
        body += "--";
        body += boundary;
        body += "\r\n";
        body += part.header;
        body += "\r\n\r\n";
        body += part.data;
        body += "\r\n";
    }
    body += "--";
    body += boundary;
    body += "--\r\n";
    return body;
}

// Returns a view into path, so the caller's text must outlive it. A path that ends in a backslash
// gives an empty name.
std::string_view NameAfterBackslash(std::string_view path) {
    size_t slash = path.rfind('\\');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace velmora
