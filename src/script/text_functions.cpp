/*
 * Stateless byte-string helpers whose public functions build their result in a new string or
 * vector. Text is handled byte by byte, except that Explode asks CharLength for whole characters.
 * The two decoders copy malformed input through instead of failing. FormatTime edits one working
 * copy in place through the private replace helpers, one field after the other.
 */
#include "script/text_functions.h"

#include <cstdio>

#include "base/utf8.h"
#include "script/char_scan.h"

namespace velmora {

namespace {

// Replaces every occurrence of pattern by value; true when there was one.
bool ReplaceAll(std::string& text, std::string_view pattern, const std::string& value) {
    bool found = false;
    // The search resumes behind the inserted value, so a value containing the pattern is not
    // replaced again. The pattern must not be empty, as that would match without end.
    for (size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at + value.size())) {
        text.replace(at, pattern.size(), value);
        found = true;
    }
    return found;
}

std::string Format(const char* format, int value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// The two-letter placeholder padded to two digits, else the one-letter one.
void ReplacePair(std::string& text, char letter, int value) {
    const char pair[] = {letter, letter, '\0'};
    // One form per call: with "MM" present, a single M elsewhere in the format stays as text.
    if (text.find(pair) != std::string::npos) {
        ReplaceAll(text, pair, Format("%02d", value));
    } else {
        ReplaceAll(text, std::string_view(pair, 1), Format("%d", value));
    }
}

}  // namespace

std::vector<std::string> Explode(std::string_view text, std::string_view delimiter, std::string_view escapes,
                                 int encoding) {
    std::vector<std::string> pieces(1);
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        // The escape byte itself is dropped: with delimiter "," and escape "\", a\,b,c gives "a,b"
        // and "c". An escape at the very end vanishes.
        if (escapes.find(c) != std::string_view::npos) {
            ++i;
            if (i >= text.size()) break;
            if (text[i] == '\n') continue;  // the newline itself stays significant
            const size_t n = CharLength(text.substr(i), encoding);
            pieces.back().append(text.substr(i, n));
            i += n;
            continue;
        }
        // An empty delimiter would match everywhere without moving i, so it is ruled out first and
        // the text stays one piece.
        if (!delimiter.empty() && text.substr(i, delimiter.size()) == delimiter) {
            pieces.emplace_back();
            i += delimiter.size();
            continue;
        }
        // The whole character is copied at once, so a trail byte equal to the delimiter or an
        // escape byte is not taken for one.
        const size_t n = CharLength(text.substr(i), encoding);
        pieces.back().append(text.substr(i, n));
        i += n;
    }
    return pieces;
}

std::string Implode(const std::vector<std::string>& pieces, std::string_view delimiter) {
    std::string out;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i) out += delimiter;
        out += pieces[i];
    }
    return out;
}

std::string UrlEncode(std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// "%2F" becomes "/" and both digits are skipped; a "%" without two hex digits behind it, as in
// "%2" at the end, is copied literally.
std::string UrlDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && DigitValue(text[i + 1]) < 16 && DigitValue(text[i + 2]) < 16) {
            out += static_cast<char>(DigitValue(text[i + 1]) * 16 + DigitValue(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::string Base64Encode(std::string_view bytes) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    // Three bytes form 24 bits, cut into four 6-bit indexes: "Man" is 0x4D616E and gives "TWFu".
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t v = (static_cast<uint8_t>(bytes[i]) << 16) | (static_cast<uint8_t>(bytes[i + 1]) << 8) |
                           static_cast<uint8_t>(bytes[i + 2]);
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // One or two bytes left over are filled up with zero bits and "=": "M" gives "TQ==".
    const size_t rest = bytes.size() - i;
    if (rest > 0) {
        uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
        if (rest == 2) v |= static_cast<uint8_t>(bytes[i + 1]) << 8;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string CharacterReferenceToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '&' && i + 2 < text.size() && text[i + 1] == '#') {
            size_t j = i + 2;
            int base = 10;
            if (text[j] == 'x' || text[j] == 'X') {
                base = 16;
                ++j;
            }
            uint32_t value = 0;
            const size_t digitsStart = j;
            // Masking at each digit keeps the product within 32 bits however long the number is,
            // and leaves the low 16 bits exact: 65601 ends as 65, "A".
            for (int d; j < text.size() && (d = DigitValue(text[j])) < base; ++j)
                value = (value * base + d) & 0xFFFFFF;  // only the low 16 bits count
            // Without digits this is no reference: the "&" is copied below and scanning goes on
            // right behind it.
            if (j > digitsStart) {
                AppendUtf8(out, value & 0xFFFF);
                // The character after the number, normally ";".
                i = j < text.size() ? j + 1 : j;
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

std::string FormatTime(std::string_view format, const CDateTime& time) {
    std::string text(format);
    if (text.find("yyyy") != std::string::npos) {
        ReplaceAll(text, "yyyy", Format("%04d", time.year));
    } else {
        ReplaceAll(text, "yy", Format("%02d", time.year % 100));
    }
    // Digits inserted by one step contain no letters, so later steps cannot alter them. Upper-case
    // M is the month, lower-case m the minute.
    ReplacePair(text, 'M', time.month);
    ReplacePair(text, 'd', time.day);
    ReplacePair(text, 'h', time.hour);
    ReplacePair(text, 'm', time.minute);
    ReplacePair(text, 's', time.second);
    return text;
}

}  // namespace velmora
