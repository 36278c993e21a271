// JPEG decoding (libjpeg-turbo), optionally with a second grey JPEG as alpha.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/graphic_loader.h"

namespace velmora {

class CJpg : public IGraphicLoader {
public:
    void GetExtensions(std::vector<std::string>& extensions) const override;
    bool Load(ISurface& surface, CFile& file) override;

    // Colour JPEG with alpha becomes PIXEL_BITS_32, without PIXEL_BITS_24;
    // grey without alpha PIXEL_BITS_8. The alpha image must cover the main
    // image's pixels. True on failure.
    [[nodiscard]] bool Decode(ISurface& surface, const uint8_t* data, size_t length, const uint8_t* alpha,
                              size_t alphaLength);

private:
    // Reused between decodes; only grows.
    std::vector<uint8_t> m_alpha;
};

}  // namespace velmora
