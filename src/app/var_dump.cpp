/*
 * Writes the variable store and its local scopes as a single line of JSON. Names and values alike
 * pass through AppendJsonString, so numbers come out as strings too. The scopes keep the order in
 * which LocalScopes gives them, and without local scopes the array is empty.
 */
#include "app/var_dump.h"

#include <cstdio>

#include "platform/charset.h"
#include "script/velmora_variables.h"

namespace velmora {

void AppendJsonString(std::string& out, std::string_view text, int encoding) {
    std::string utf8 = platform::ToUtf8(text, encoding);
    bool valid = platform::IsValidUtf8(utf8);
    out += '"';
    // As signed char, bytes from 0x80 up would be negative and be taken for control characters
    // below.
    for (unsigned char c : utf8) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                out += buffer;
            } else if (c >= 0x80 && !valid) {
                // Bytes that are no text in any encoding stay visible.
                out += "\\ufffd";
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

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
