// The `file` script tag: command "copy" (src, dst), "delete" (target) and
// "clear_cache".
#pragma once

#include <string_view>

#include "script/script_block.h"

namespace velmora {

// Errors are logged at level 1 as "<scriptName>(<line>): message"; the tag
// never fails the script.
void FileTag(const CScriptBlock& block, std::string_view scriptName);

}  // namespace velmora
