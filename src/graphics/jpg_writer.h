// JPEG encoding (libjpeg-turbo, baseline): the colour of a picture, or one
// byte of each of its pixels as a grey picture, such as the alpha pictures of
// MJA movies.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/surface.h"

namespace velmora {

enum class EJpegSource {
    // Blue, green and red of a 24- or 32-bit surface; an 8-bit surface
    // gives a grey picture.
    COLOUR,
    // The fourth byte of each pixel of a 32-bit surface, as grey.
    ALPHA,
};

// Quality 1 ... 100. True on failure (no pixels, or alpha of a surface that
// has none).
[[nodiscard]] bool EncodeJpeg(ISurface& surface, EJpegSource source, int quality, std::vector<uint8_t>& out);

}  // namespace velmora
