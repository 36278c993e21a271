// The command line as a key/value table: options begin with "-" (or "/"
// for the Windows-style switches /s, /p and /c:N), other words get the keys
// "0", "1", ... in order.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace velmora {

using CommandLineTable = std::map<std::string, std::string>;

// words: the arguments after the program name, as the shell split them.
CommandLineTable ParseCommandLine(const std::vector<std::string>& words);

}  // namespace velmora
