#include "file/create_file.h"

#include <string>

#include "platform/file_system.h"

namespace velmora {

bool CreateFileForWriting(std::string_view path, std::FILE*& out) {
    out = nullptr;
    const std::string p = platform::ToSlashes(path);
    if (p.empty()) return true;
    // Existing directories are fine; a real failure shows at fopen.
    platform::MakeDirectories(p, true);
    out = std::fopen(p.c_str(), "wb");
    return out == nullptr;
}

}  // namespace velmora
