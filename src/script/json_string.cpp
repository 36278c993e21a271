/*
 * Converts the text to UTF-8 first and then escapes it byte by byte, so multi-byte characters of
 * valid text pass through unchanged.
 */
#include "script/json_string.h"

#include <cstdio>

#include "platform/charset.h"

namespace velmora {

void AppendJsonString(std::string& out, std::string_view text, int encoding) {
    std::string utf8 = platform::ToUtf8(text, encoding);
    // Checked once for the whole string: if a single sequence is malformed, each byte from 0x80 up
    // becomes its own U+FFFD, well-formed characters included.
    bool valid = platform::IsValidUtf8(utf8);
    out += '"';
    for (unsigned char c : utf8) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                out += buffer;
            } else if (c >= 0x80 && !valid) {
                // Bytes that are no text in any encoding stay visible.
                out += "\\ufffd";
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

}  // namespace velmora
