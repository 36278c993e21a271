// The save-exchange protocol of `unison`: replies of the server and the
// request that runs one exchange to its end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora {

// A reply "FIELD,TEXT,...": the first two fields split at ",".
struct SUnisonReply {
    std::string first;
    std::string second;
    bool hasSecond = false;
};
SUnisonReply ParseUnisonReply(std::string_view body);

// The server's file time of an "OK,time" reply (decimal; digits after an
// optional sign, as far as they go).
int64_t UnisonTime(std::string_view text);

// Each request of an exchange may take this long.
inline constexpr long kUnisonTimeoutMs = 30000;

}  // namespace velmora
