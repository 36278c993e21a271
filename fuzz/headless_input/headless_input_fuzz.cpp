// The -input file of headless runs: any bytes must parse or fail cleanly.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/headless_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<velmora::SInputEvent> events;
    std::string error;
    if (!velmora::ParseHeadlessInput(std::string_view(reinterpret_cast<const char*>(data), size), events, error)) {
        // Parsed events come in frame order.
        for (size_t i = 1; i < events.size(); ++i)
            if (events[i].frame < events[i - 1].frame) __builtin_trap();
    }
    return 0;
}
