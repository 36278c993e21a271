#include "app/var_dump.h"

#include "script/json_string.h"
#include "script/velmora_variables.h"

namespace velmora {

namespace {

void AppendObject(std::string& out, const CVariables& variables, int encoding) {
    out += '{';
    bool first = true;
    for (const auto& [name, value] : variables.All()) {
        if (!first) out += ", ";
        first = false;
        AppendJsonString(out, name, encoding);
        out += ": ";
        AppendJsonString(out, value.ToString(), encoding);
    }
    out += '}';
}

}  // namespace

std::string DumpVariablesJson(const CVelmoraVariables& variables, int encoding) {
    std::string out = "{\"variables\": ";
    AppendObject(out, variables, encoding);
    out += ", \"scopes\": [";
    bool first = true;
    for (const CVelmoraVariables& scope : variables.LocalScopes()) {
        if (!first) out += ", ";
        first = false;
        AppendObject(out, scope, encoding);
    }
    out += "]}\n";
    return out;
}

}  // namespace velmora
