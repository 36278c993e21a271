// The commands of velmora-pack. Each returns the process exit status and
// writes its messages to stderr.
#pragma once

#include <cstdint>
#include <string>

#include "file/pack_index.h"

namespace velmora::pack {

int Create(const std::string& out, const std::string& dir, EPackFormat format, uint64_t split);
int List(const std::string& archive);
int Extract(const std::string& archive, const std::string& dir);
int Append(const std::string& executable, const std::string& archive);

}  // namespace velmora::pack
