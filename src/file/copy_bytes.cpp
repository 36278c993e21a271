/*
 * Moves a byte range through one reused buffer and stops at the first failed read or write.
 */
#include "file/copy_bytes.h"

#include <algorithm>
#include <vector>

namespace velmora {

bool CopyFileBytes(CFile& source, uint64_t size, const std::function<bool(const uint8_t*, size_t)>& write) {
    // The max with 1 keeps the buffer non-empty even when size is 0 and the loop is skipped.
    std::vector<uint8_t> piece(static_cast<size_t>(std::min<uint64_t>(kCopyPieceSize, std::max<uint64_t>(size, 1))));
    while (size > 0) {
        const size_t n = source.Read(piece.data(), static_cast<size_t>(std::min<uint64_t>(size, piece.size())));
        if (n == 0 || write(piece.data(), n)) return true;
        size -= n;
    }
    return false;
}

}  // namespace velmora
