// The `var` tag: assignment and the built-in functions that need no
// screen, text, sound or font subsystem.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "script/var_tag_host.h"

namespace velmora {

class CScriptBlock;
class CVariables;

// The handler for the engine's tag table.
void VarTag(IVarTagHost& host, CScriptBlock& block);

// Shared by the subsystems that answer the remaining functions.
// A 16.16 scale in percent: 1.5 gives 150.
int FixedToPercent(int32_t value);
// A block as one explode-able text: name, then ",key,value" per parameter
// with "," in values written as "\,".
std::string FormatElementText(const CScriptBlock& block);
// name.0 ... name.(n-1) and name.size.
void WriteArray(CVariables& variables, const std::string& name, const std::vector<std::string>& values);

}  // namespace velmora
