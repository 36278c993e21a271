// Arithmetic on values scripts and input give: computed wide, then held to
// the int range, so that no value a script can write overflows.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

namespace velmora {

inline int SaturateToInt(int64_t value) {
    return static_cast<int>(
        std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace velmora
