// Byte-string helpers behind the `var` functions: splitting, URL and
// Base64 forms, character references, time formats.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// Splits at delimiter; bytes in escapes make the next byte literal;
// Shift_JIS lead bytes (encoding 0) take their trail byte along. Always at
// least one piece; past maxPieces it stops with one piece more.
std::vector<std::string> Explode(std::string_view text, std::string_view delimiter, std::string_view escapes,
                                 int encoding, size_t maxPieces = SIZE_MAX);
std::string Implode(const std::vector<std::string>& pieces, std::string_view delimiter);

std::string UrlEncode(std::string_view text);
std::string UrlDecode(std::string_view text);
std::string Base64Encode(std::string_view bytes);
// "&#123;" / "&#x7B;" references as UTF-8 (16-bit code units).
std::string CharacterReferenceToUtf8(std::string_view text);

struct CDateTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
// yyyy/yy, MM/M, dd/d, hh/h, mm/m, ss/s replaced in that order.
std::string FormatTime(std::string_view format, const CDateTime& time);

}  // namespace velmora
