/*
 * Prints a tool's complaint and usage text, giving main its exit status 2.
 */
#include "usage.h"

#include <cstdio>

namespace velmora::tools {

int Usage(const char* tool, const char* usage, const char* problem) {
    if (problem) std::fprintf(stderr, "%s: %s\n", tool, problem);
    std::fputs(usage, stderr);
    return 2;
}

}  // namespace velmora::tools
