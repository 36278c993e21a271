// The variable dump of headless runs: every variable of the store and of
// each local scope (bottom first) as UTF-8 JSON.
#pragma once

#include <string>
#include <string_view>

namespace velmora {

class CVelmoraVariables;

// Appends text (in encoding) as a JSON string of UTF-8.
void AppendJsonString(std::string& out, std::string_view text, int encoding);

std::string DumpVariablesJson(const CVelmoraVariables& variables, int encoding);

}  // namespace velmora
