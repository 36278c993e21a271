/*
 * Converts text between character sets with iconv and checks UTF-8. ConvertCharset is strict and
 * gives up on the first bad sequence. ConvertCharsetLenient tries it on the whole text and falls
 * back to one call per character, and ToUtf8 builds on that with the name from CharsetName.
 */
#include "platform/charset.h"

#include <cerrno>

#include <iconv.h>

#include "base/encoding.h"

namespace velmora::platform {

namespace {

// The encoding whose lead bytes step over the characters of an iconv name;
// Shift_JIS for any other name.
int EncodingCodeOf(std::string_view charset) {
    if (charset == "EUC-JP") return ENCODING_EUCJP;
    if (charset == "UTF-8") return ENCODING_UTF8;
    return ENCODING_SJIS;
}

}  // namespace

std::optional<std::string> ConvertCharset(std::string_view text, const char* from, const char* to) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string out;
    // A first guess at the size, 56 bytes for 10 of input; the loops below double it when it runs
    // out.
    out.resize(text.size() * 4 + 16);
    char* inPtr = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    bool failed = false;
    while (inLeft > 0) {
        size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        if (r != static_cast<size_t>(-1)) continue;
        if (errno == E2BIG) {
            // resize may move the buffer, so the write position is kept as an offset and the
            // pointer rebuilt. iconv has already advanced inPtr and inLeft, so the next round goes
            // on where it stopped.
            size_t used = out.size() - outLeft;
            out.resize(out.size() * 2);
            outPtr = out.data() + used;
            outLeft = out.size() - used;
            continue;
        }
        // Any other error is an invalid sequence or one cut off at the end of the text; what was
        // converted so far is discarded.
        failed = true;
        break;
    }
    if (!failed) {
        // Flush the shift state (ISO-2022-JP ends in ASCII).
        for (;;) {
            size_t r = iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
            if (r != static_cast<size_t>(-1)) break;
            if (errno != E2BIG) {
                failed = true;
                break;
            }
            size_t used = out.size() - outLeft;
            out.resize(out.size() * 2);
            outPtr = out.data() + used;
            outLeft = out.size() - used;
        }
    }
    iconv_close(cd);
    if (failed) return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
}

std::string ConvertCharsetLenient(std::string_view text, const char* from, const char* to) {
    if (auto whole = ConvertCharset(text, from, to)) return *whole;
    // A piece cut from the middle would lack the escape sequence that says how to read its bytes.
    if (std::string_view(from) == "ISO-2022-JP") return {};
    const int encoding = EncodingCodeOf(from);
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const size_t n = CharLength(text.substr(i), encoding);
        auto piece = ConvertCharset(text.substr(i, n), from, to);
        out += piece ? *piece : std::string("?");
        i += n;
    }
    return out;
}

const char* CharsetName(int encoding) {
    switch (encoding) {
    case ENCODING_EUCJP: return "EUC-JP";
    case ENCODING_UTF8: return "UTF-8";
    default: return "CP932";
    }
}

bool IsValidUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t extra;
        // 0x80 to 0xC1 and 0xF5 upwards cannot begin a character, so they fall through to the
        // refusal.
        if (c < 0x80)
            extra = 0;
        else if (c >= 0xC2 && c <= 0xDF)
            extra = 1;
        else if (c >= 0xE0 && c <= 0xEF)
            extra = 2;
        else if (c >= 0xF0 && c <= 0xF4)
            extra = 3;
        else
            return false;
        // Refuses a character cut off at the end: E3 81 alone has extra = 2 and size 2, and 0 + 2
        // >= 2.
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
    // Returned byte for byte, without a validity check or any "?".
    if (encoding == ENCODING_UTF8) return std::string(text);
    return ConvertCharsetLenient(text, CharsetName(encoding), "UTF-8");
}

}  // namespace velmora::platform
