// Opening a file for writing, creating missing directories on the way.
#pragma once

#include <cstdio>
#include <string_view>

namespace velmora {

// `\` and `/` both separate directories. On success out holds the stream
// opened "wb" (the caller closes it). True on failure.
bool CreateFileForWriting(std::string_view path, std::FILE*& out);

}  // namespace velmora
