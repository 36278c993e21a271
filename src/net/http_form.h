// Request bodies of `httppost` and `unison`: multipart form data.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

struct SMultipartPart {
    // Header lines without the final CR LF.
    std::string header;
    std::string data;
};

// "Content-Disposition: form-data; name=\"name\"", plus "; filename=\"f\""
// for a file part.
std::string FormDataHeader(std::string_view name);
std::string FileDataHeader(std::string_view name, std::string_view filename);

// The boundary: the Unix time in decimal, lengthened while a part holds it.
std::string MultipartBoundary(const std::vector<SMultipartPart>& parts, int64_t unixTime);
// Every part framed by "--boundary", then the closing "--boundary--".
std::string MultipartBody(const std::vector<SMultipartPart>& parts, std::string_view boundary);
inline std::string MultipartContentType(std::string_view boundary) {
    return "multipart/form-data; boundary=" + std::string(boundary);
}

// The name after the last "\".
std::string_view NameAfterBackslash(std::string_view path);

}  // namespace velmora
