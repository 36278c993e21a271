// UTF-8 characters one at a time: writing a code point, reading the one at
// the start of a text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmora {

// Appends a code point up to U+FFFF in UTF-8; a lone surrogate, which has no
// UTF-8 form, becomes U+FFFD.
inline void AppendUtf8(std::string& out, uint32_t code) {
    if (code >= 0xD800 && code <= 0xDFFF) code = 0xFFFD;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The code point of the UTF-8 character at the start of text and its length
// in bytes; length 0 for a malformed, overlong or cut-short character, a
// surrogate or a value past U+10FFFF.
inline size_t DecodeUtf8(std::string_view text, uint32_t& codePoint) {
    codePoint = 0;
    if (text.empty()) return 0;
    const auto lead = static_cast<uint8_t>(text[0]);
    size_t extra = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        codePoint = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() <= extra) return 0;
    for (size_t i = 1; i <= extra; ++i) {
        const auto b = static_cast<uint8_t>(text[i]);
        if ((b & 0xC0) != 0x80) return 0;
        codePoint = codePoint << 6 | (b & 0x3F);
    }
    static constexpr uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (codePoint < kSmallest[extra] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        codePoint = 0;
        return 0;
    }
    return extra + 1;
}

}  // namespace velmora
