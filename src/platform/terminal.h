// Whether a person is watching the program's output.
#pragma once

namespace velmora::platform {

// True when standard error is a terminal.
bool IsStderrTerminal();
// True when standard output is a terminal.
bool IsStdoutTerminal();

}  // namespace velmora::platform
