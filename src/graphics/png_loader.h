// PNG decoding and encoding (libpng).
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/graphic_loader.h"
#include "graphics/graphic_renderer.h"

namespace velmora {

class CPng : public IGraphicLoader {
public:
    void GetExtensions(std::vector<std::string>& extensions) const override;
    bool Load(ISurface& surface, CFile& file) override;

    // Appends the PNG encoding of surface to out (8 bits, no interlace, no
    // filters, no text). level is the zlib level, -1 for the default.
    // True on failure.
    [[nodiscard]] static bool Save(ISurface& surface, std::vector<uint8_t>& out, int level);
};

// The renderer's current screen image as PNG bytes (for screenshots of
// headless runs). True on failure.
bool CaptureToPng(IGraphicRenderer& renderer, std::vector<uint8_t>& out, int level = -1);

}  // namespace velmora
