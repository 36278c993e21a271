// The variable dump of headless runs: every variable of the store and of
// each local scope (bottom first) as UTF-8 JSON.
#pragma once

#include <string>

namespace velmora {

class CVelmoraVariables;

std::string DumpVariablesJson(const CVelmoraVariables& variables, int encoding);

}  // namespace velmora
