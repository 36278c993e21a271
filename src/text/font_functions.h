// The `var` function "get_font": installed font families for scripts.
#pragma once

#include <string>
#include <vector>

namespace velmora {

class CScriptBlock;
class CVariables;

// The installed TrueType families covering Shift_JIS, in the script's
// encoding (families whose names it cannot spell are left out): only
// fixed-pitch ones with monospace, only the "@" vertical variants with
// vertical, otherwise only the others.
std::vector<std::string> InstalledFontNames(bool monospace, bool vertical, int encoding);

// name.0 ... and name.size from the parameters monospace and vertical
// (each on when present and not "0").
void GetFontFunction(CVariables& variables, const std::string& name, const CScriptBlock& block, int encoding);

}  // namespace velmora
