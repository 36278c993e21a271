// Character-set conversion between the encodings games use (iconv names:
// "CP932", "EUC-JP", "ISO-2022-JP", "UTF-8", "UTF-16LE").
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora::platform {

// Converts text; nullopt when the converter is unknown or the text is not
// valid in the source encoding.
std::optional<std::string> ConvertCharset(std::string_view text, const char* from, const char* to);

// Converts text, writing "?" for each character that does not convert, so one
// bad byte does not lose the line. A stateful source (ISO-2022-JP) has no
// characters to step over and gives "" instead.
std::string ConvertCharsetLenient(std::string_view text, const char* from, const char* to);

// The iconv name for an encoding code (0 Shift_JIS, 1 EUC-JP, 2 UTF-8).
const char* CharsetName(int encoding);

// Text in the given encoding as UTF-8; characters that do not convert become "?".
std::string ToUtf8(std::string_view text, int encoding);

bool IsValidUtf8(std::string_view text);

}  // namespace velmora::platform
