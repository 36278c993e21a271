/*
 * Uses isatty, so output redirected to a file or pipe gives false.
 */
#include "platform/terminal.h"

#include <unistd.h>

namespace velmora::platform {

bool IsStderrTerminal() { return ::isatty(STDERR_FILENO) == 1; }

bool IsStdoutTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

}  // namespace velmora::platform
