// Script text as a JSON string literal, for dumps that outside tools read.
#pragma once

#include <string>
#include <string_view>

namespace velmora {

// Appends text (in the script encoding) converted to UTF-8 and quoted, with
// quotes, backslashes and control characters escaped; bytes that are no text
// in any encoding become U+FFFD.
void AppendJsonString(std::string& out, std::string_view text, int encoding);

}  // namespace velmora
