/*
 * Filters the installed font families by their "@" prefix, converts the names to the script's
 * encoding and writes them to a script variable as an array.
 */
#include "text/font_functions.h"

#include "base/encoding.h"
#include "platform/charset.h"
#include "script/script_block.h"
#include "script/var_tag.h"
#include "text/installed_fonts.h"

namespace velmora {

std::vector<std::string> InstalledFontNames(bool monospace, bool vertical, int encoding) {
    std::vector<std::string> all;
    // A true result gives an empty list, which GetFontFunction still passes on to WriteArray.
    if (EnumerateFonts(all, false, true, monospace, true)) return {};
    std::vector<std::string> names;
    for (const std::string& name : all) {
        if ((name.front() == '@') != vertical) continue;
        if (encoding == ENCODING_UTF8) {
            // The names arrive in UTF-8, so this mode takes them without conversion.
            names.push_back(name);
        } else if (auto converted = platform::ConvertCharset(name, "UTF-8", platform::CharsetName(encoding))) {
            names.push_back(std::move(*converted));
        }
    }
    return names;
}

void GetFontFunction(CVariables& variables, const std::string& name, const CScriptBlock& block, int encoding) {
    WriteArray(variables, name,
               InstalledFontNames(block.GetBool("monospace", false), block.GetBool("vertical", false), encoding));
}

}  // namespace velmora
