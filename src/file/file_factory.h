// Factories through which loaders open files, and the whole-file read every
// loader uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "file/file.h"

namespace velmora {

class IFileFactory {
public:
    virtual ~IFileFactory() = default;
    // A new unopened file.
    virtual std::shared_ptr<CFile> Create() = 0;
};

// Game data: plain files and archive entries (CVelmoraPackFile).
class CVelmoraPackFileFactory : public IFileFactory {
public:
    std::shared_ptr<CFile> Create() override;
};

// Plain files only (CFile).
class CFileFactory : public IFileFactory {
public:
    std::shared_ptr<CFile> Create() override;
};

inline constexpr size_t kDefaultReadLimit = size_t{256} << 20;

// Reads a whole file opened through factory into out. The size is asked
// first; a file larger than limit, of unknown size, or shorter than it
// claimed fails without allocating more than its real size. True on failure
// (out is then empty).
[[nodiscard]] bool ReadWholeFile(IFileFactory& factory, std::string_view name, std::vector<uint8_t>& out,
                                 size_t limit = kDefaultReadLimit);
// The same for a file that is already open, from its current position to its
// end.
[[nodiscard]] bool ReadWholeFile(CFile& file, std::vector<uint8_t>& out, size_t limit = kDefaultReadLimit);

}  // namespace velmora
