// Hostile replies of a save-exchange server: split into fields, the file
// time read from the second.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "net/http_unison.h"

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SUnisonReply reply = ParseUnisonReply(std::string_view(reinterpret_cast<const char*>(data), size));
    if (reply.hasSecond) (void)UnisonTime(reply.second);
    return 0;
}
