#include "findings.h"

#include <cstdio>

namespace velmora::check {

namespace {

void AppendJsonString(std::string& out, const std::string& text) {
    out += '"';
    for (unsigned char ch : text) {
        switch (ch) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (ch < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", ch);
                out += escaped;
            } else {
                out += static_cast<char>(ch);
            }
        }
    }
    out += '"';
}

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
        out += i ? ",\n {" : "{";
        out += "\"file\": ";
        AppendJsonString(out, f.file);
        out += ", \"line\": " + std::to_string(f.line) + ", \"severity\": \"" + Severity(f) + "\", \"message\": ";
        AppendJsonString(out, f.message);
        out += "}";
    }
    out += "]\n";
    return out;
}

}  // namespace velmora::check
