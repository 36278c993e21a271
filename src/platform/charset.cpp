#include "platform/charset.h"

#include <cerrno>
#include <iconv.h>

namespace velmora::platform {

std::optional<std::string> ConvertCharset(std::string_view text, const char* from, const char* to) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string out;
    out.resize(text.size() * 4 + 16);
    char* in_ptr = const_cast<char*>(text.data());
    size_t in_left = text.size();
    char* out_ptr = out.data();
    size_t out_left = out.size();
    bool failed = false;
    while (in_left > 0) {
        size_t r = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
        if (r != static_cast<size_t>(-1)) continue;
        if (errno == E2BIG) {
            size_t used = out.size() - out_left;
            out.resize(out.size() * 2);
            out_ptr = out.data() + used;
            out_left = out.size() - used;
            continue;
        }
        failed = true;
        break;
    }
    if (!failed) {
        // Flush the shift state (ISO-2022-JP ends in ASCII).
        for (;;) {
            size_t r = iconv(cd, nullptr, nullptr, &out_ptr, &out_left);
            if (r != static_cast<size_t>(-1)) break;
            if (errno != E2BIG) { failed = true; break; }
            size_t used = out.size() - out_left;
            out.resize(out.size() * 2);
            out_ptr = out.data() + used;
            out_left = out.size() - used;
        }
    }
    iconv_close(cd);
    if (failed) return std::nullopt;
    out.resize(out.size() - out_left);
    return out;
}

const char* CharsetName(int encoding) {
    switch (encoding) {
    case 1: return "EUC-JP";
    case 2: return "UTF-8";
    default: return "CP932";
    }
}

bool IsValidUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t extra;
        if (c < 0x80) extra = 0;
        else if (c >= 0xC2 && c <= 0xDF) extra = 1;
        else if (c >= 0xE0 && c <= 0xEF) extra = 2;
        else if (c >= 0xF0 && c <= 0xF4) extra = 3;
        else return false;
        if (i + extra >= text.size()) return false;
        for (size_t k = 1; k <= extra; ++k) {
            unsigned char t = static_cast<unsigned char>(text[i + k]);
            if ((t & 0xC0) != 0x80) return false;
        }
        i += extra + 1;
    }
    return true;
}

std::string ToUtf8(std::string_view text, int encoding) {
    if (encoding == 2) return std::string(text);
    if (auto converted = ConvertCharset(text, CharsetName(encoding), "UTF-8")) return *converted;
    // Convert character by character so one bad byte does not lose the line.
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t len = 1;
        if (encoding == 0 && ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC))) len = 2;
        if (encoding == 1 && ((c >= 0xA1 && c <= 0xF4) || c == 0x8E)) len = 2;
        if (i + len > text.size()) len = text.size() - i;
        auto piece = ConvertCharset(text.substr(i, len), CharsetName(encoding), "UTF-8");
        out += piece ? *piece : std::string("?");
        i += len;
    }
    return out;
}

}  // namespace velmora::platform
