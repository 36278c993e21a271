// Streaming a range of a file without holding it in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "file/file.h"

namespace velmora {

inline constexpr size_t kCopyPieceSize = 0x100000;

// Reads size bytes from source's current position and hands them to write in
// pieces of at most 1 MiB. write returns true on failure. True on failure,
// including a source that ends early.
bool CopyFileBytes(CFile& source, uint64_t size, const std::function<bool(const uint8_t*, size_t)>& write);

}  // namespace velmora
