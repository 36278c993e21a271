// Script text encodings and stepping over whole characters in byte scans.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velmora {

enum EncodingCode : int {
    ENCODING_SJIS = 0,
    ENCODING_EUCJP = 1,
    ENCODING_UTF8 = 2,
};

// True when byte begins a multi-byte character of the encoding; extra then
// holds how many further bytes belong to it (0 otherwise).
inline bool IsLeadByte(uint8_t byte, int encoding, int& extra) {
    extra = 0;
    switch (encoding) {
    case ENCODING_SJIS:
        if ((byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC)) extra = 1;
        break;
    case ENCODING_EUCJP:
        if ((byte >= 0xA1 && byte <= 0xF4) || byte == 0x8E) extra = 1;
        break;
    case ENCODING_UTF8:
        if (byte & 0x80) {
            int ones = 0;
            for (uint8_t b = byte; b & 0x80; b = static_cast<uint8_t>(b << 1)) ++ones;
            extra = ones - 1;
            if (extra < 0) extra = 0;
            // A stray continuation byte counts as one byte of its own.
            if (ones == 1) return false;
        }
        break;
    default: break;
    }
    return extra > 0;
}

// Bytes of the whole character that begins text (a lead byte takes its
// further bytes), cut short where text ends. text must not be empty.
inline size_t CharLength(std::string_view text, int encoding) {
    int extra = 0;
    IsLeadByte(static_cast<uint8_t>(text[0]), encoding, extra);
    return std::min(static_cast<size_t>(extra) + 1, text.size());
}

}  // namespace velmora
