// MJA files written byte by byte from solid-colour JPEG pictures.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "file/byte_order.h"
#include "graphics/jpg_writer.h"

namespace velmora::test {

// A w x h JPEG of one colour (0xRRGGBB), or a grey one of that value.
inline std::vector<uint8_t> SolidJpeg(int w, int h, uint32_t colour, bool grey = false) {
    CSurface surface;
    EXPECT_FALSE(surface.Init(w, h, grey ? PIXEL_BITS_8 : PIXEL_BITS_24, 0));
    surface.Fill(grey ? colour & 0xFF : 0xFF000000u | colour);
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(EncodeJpeg(surface, EJpegSource::COLOUR, 95, bytes));
    return bytes;
}

inline void AppendWord(std::vector<uint8_t>& out, uint32_t value) {
    uint8_t word[4];
    Store32(word, value);
    out.insert(out.end(), word, word + 4);
}

// The header: signature, flags, frames per second.
inline std::vector<uint8_t> MjaHeader(uint32_t framesPerSecond, uint8_t flags = 0) {
    std::vector<uint8_t> out = {'M', 'J', 'A', flags};
    AppendWord(out, framesPerSecond);
    return out;
}

// A size field and the bytes it counts.
inline void AppendPicture(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes) {
    AppendWord(out, uint32_t(bytes.size()));
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// An MJA of solid pictures of these colours; with alpha, picture i carries
// the grey alpha picture alphas[i].
inline std::vector<uint8_t> SolidMja(uint32_t framesPerSecond, const std::vector<uint32_t>& colours,
                                     const std::vector<uint8_t>& alphas = {}, int w = 8, int h = 8) {
    std::vector<uint8_t> out = MjaHeader(framesPerSecond, alphas.empty() ? 0 : 1);
    for (size_t i = 0; i < colours.size(); ++i) {
        AppendPicture(out, SolidJpeg(w, h, colours[i]));
        if (!alphas.empty()) AppendPicture(out, SolidJpeg(w, h, alphas[i], true));
    }
    return out;
}

}  // namespace velmora::test
