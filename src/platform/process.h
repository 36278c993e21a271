// Starting helper programs without a shell, so nothing in an argument can
// change what is run.
#pragma once

#include <string>
#include <vector>

namespace velmora::platform {

// Starts argv[0] (looked up on PATH) detached from this process; does not
// wait. True on failure.
bool SpawnDetached(const std::vector<std::string>& argv);

// Opens a URL or file with the desktop's default handler (xdg-open).
bool OpenWithDesktop(const std::string& target);

}  // namespace velmora::platform
