// What velmora-check found, printed for people or as JSON for editors.
#pragma once

#include <string>
#include <vector>

namespace velmora::check {

struct SFinding {
    std::string file;
    int line = 0;
    bool error = true;
    std::string message;
};

// "file:line: error: message" lines.
std::string FormatText(const std::vector<SFinding>& findings);
// One JSON array of {file, line, severity, message}.
std::string FormatJson(const std::vector<SFinding>& findings);

}  // namespace velmora::check
