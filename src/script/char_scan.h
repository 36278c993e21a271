// Byte-level helpers shared by the scanners of expressions, conversions and
// the var functions; CharLength comes with base/encoding.h.
#pragma once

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

}  // namespace velmora
