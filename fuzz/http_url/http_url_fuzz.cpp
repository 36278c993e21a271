// Hostile URLs, as redirect locations of a server bring them: split,
// normalised and written back as request text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "net/http_url.h"

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SHttpUrl url;
    if (!ParseHttpUrl(std::string_view(reinterpret_cast<const char*>(data), size), url)) (void)HttpUrlText(url);
    return 0;
}
