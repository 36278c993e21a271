// The leading decimal integer of a text, as settings and tag values are read.
#pragma once

#include <climits>
#include <cstdint>
#include <string_view>

namespace velmora {

// An optional sign and the digits after it; 0 when there are none. Values
// beyond int saturate.
inline int LeadingInt(std::string_view text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > int64_t{INT_MAX} + 1) value = int64_t{INT_MAX} + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    return static_cast<int>(value);
}

}  // namespace velmora
