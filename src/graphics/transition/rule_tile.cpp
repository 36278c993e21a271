#include "graphics/transition/rule_tile.h"

#include <algorithm>
#include <cstring>

namespace velmora {

void TileRule(ISurface& source, ISurface& rule) {
    const int sw = source.GetWidth(), sh = source.GetHeight();
    const int w = rule.GetWidth(), h = rule.GetHeight();
    if (sw < 1 || sh < 1 || w < 1 || h < 1) return;
    if (source.GetPixelBits() != PIXEL_BITS_8 || rule.GetPixelBits() != PIXEL_BITS_8) return;
    source.Lock();
    rule.Lock();
    for (int y = 0; y < h; ++y) {
        const uint8_t* from = source.GetLine(y % sh);
        uint8_t* to = rule.GetLine(y);
        if (!from || !to) continue;
        for (int x = 0; x < w; x += sw) std::memcpy(to + x, from, size_t(std::min(sw, w - x)));
    }
    rule.Update();
    rule.Unlock();
    source.Unlock();
}

}  // namespace velmora
