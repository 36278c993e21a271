/*
 * Repeats one surface over another, row by row, by wrapping the source row and stepping along the
 * target in picture widths. Both surfaces stay locked while their row pointers are in use.
 */
#include "graphics/surface_tile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace velmora {

void TileSurface(ISurface& picture, ISurface& surface) {
    const int pw = picture.GetWidth(), ph = picture.GetHeight();
    const int w = surface.GetWidth(), h = surface.GetHeight();
    if (pw <= 0 || ph <= 0 || w <= 0 || h <= 0) return;
    const int from = picture.GetBytesPerPixel(), to = surface.GetBytesPerPixel();
    const bool widen = from == 1 && to == 4;
    if (from != to && !widen) return;
    picture.Lock();
    surface.Lock();
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = picture.GetLine(y % ph);
        uint8_t* dst = surface.GetLine(y);
        if (!src || !dst) continue;
        for (int x = 0; x < w; x += pw) {
            // The last copy is cut: a picture 50 wide on a surface 120 wide gives runs of 50, 50
            // and 20 pixels.
            const int n = std::min(pw, w - x);
            uint8_t* out = dst + size_t(x) * size_t(to);
            if (!widen) {
                std::memcpy(out, src, size_t(n) * size_t(to));
                continue;
            }
            for (int i = 0; i < n; ++i) {
                out[i * 4 + 0] = out[i * 4 + 1] = out[i * 4 + 2] = src[i];
                out[i * 4 + 3] = 255;
            }
        }
    }
    surface.Update();
    surface.Unlock();
    picture.Unlock();
}

}  // namespace velmora
