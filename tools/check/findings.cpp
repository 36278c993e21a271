/*
 * Turns a list of findings into text lines or into one JSON array, keeping the order of the list.
 * Both forms take the severity word from the same helper, so they agree on it.
 */
#include "findings.h"

#include "script/json_string.h"

namespace velmora::check {

namespace {

// Findings are UTF-8 already.
constexpr int kUtf8 = 2;

const char* Severity(const SFinding& f) { return f.error ? "error" : "warning"; }

}  // namespace

std::string FormatText(const std::vector<SFinding>& findings) {
    std::string out;
    for (const SFinding& f : findings)
        out += f.file + ":" + std::to_string(f.line) + ": " + Severity(f) + ": " + f.message + "\n";
    return out;
}

std::string FormatJson(const std::vector<SFinding>& findings) {
    std::string out = "[";
    for (size_t i = 0; i < findings.size(); ++i) {
        const SFinding& f = findings[i];
        // The separator goes before every item but the first, so no comma trails and an empty list
        // gives "[]".
        out += i ? ",\n {" : "{";
        out += "\"file\": ";
        AppendJsonString(out, f.file, kUtf8);
        out += ", \"line\": " + std::to_string(f.line) + ", \"severity\": \"" + Severity(f) + "\", \"message\": ";
        AppendJsonString(out, f.message, kUtf8);
        out += "}";
    }
    out += "]\n";
    return out;
}

}  // namespace velmora::check
