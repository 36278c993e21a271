// Byte-level helpers shared by the scanners of expressions, conversions and
// the var functions.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/encoding.h"

namespace velmora {

// A digit's value in bases up to 36 (either letter case); 99 for anything
// else, so `DigitValue(c) < base` tests for a digit of that base.
inline int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

// Bytes of the whole character that begins text (a lead byte takes its
// further bytes), cut short where text ends. text must not be empty.
inline size_t CharLength(std::string_view text, int encoding) {
    int extra = 0;
    IsLeadByte(static_cast<uint8_t>(text[0]), encoding, extra);
    return std::min(static_cast<size_t>(extra) + 1, text.size());
}

}  // namespace velmora
