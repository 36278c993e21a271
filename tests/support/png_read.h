// Reading back the PNG pictures that runs and tags write.
#pragma once

#include <string_view>

#include "file/file.h"
#include "graphics/png_loader.h"

namespace velmora::test {

// Decodes the PNG file at path into surface; true on failure.
inline bool ReadPng(std::string_view path, CSurface& surface) {
    CFile file;
    return file.Open(path) || CPng().Load(surface, file);
}

}  // namespace velmora::test
