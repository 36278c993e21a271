// How the command-line tools complain about their arguments.
#pragma once

namespace velmora::tools {

// Prints "tool: problem" (when problem is given) and the usage text on
// standard error; returns the exit status for bad arguments.
int Usage(const char* tool, const char* usage, const char* problem);

}  // namespace velmora::tools
