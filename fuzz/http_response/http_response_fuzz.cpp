// Hostile HTTP responses: the head line by line as libcurl hands it over,
// then the body in pieces, into memory under a small limit.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "net/http_response.h"

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    // The first byte chooses whether redirects are followed.
    const bool follow = !input.empty() && (input[0] & 1);
    if (!input.empty()) input.remove_prefix(1);
    CHttpResponse response({"", 4096, follow});
    while (!input.empty() && !response.HeadersDone()) {
        size_t end = input.find('\n');
        std::string_view line = input.substr(0, end == std::string_view::npos ? input.size() : end + 1);
        input.remove_prefix(line.size());
        if (response.OnHeaderLine(line)) return 0;
    }
    for (size_t piece = 1; !input.empty(); piece = piece * 2 + 1) {
        std::string_view bytes = input.substr(0, piece);
        input.remove_prefix(bytes.size());
        if (response.OnBody(bytes)) return 0;
    }
    (void)response.Complete();
    return 0;
}
