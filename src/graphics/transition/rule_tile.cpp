/*
 * Lets TileSurface do the tiling once both surfaces have proved to be 8-bit.
 */
#include "graphics/transition/rule_tile.h"

#include "graphics/surface_tile.h"

namespace velmora {

void TileRule(ISurface& source, ISurface& rule) {
    if (source.GetPixelBits() != PIXEL_BITS_8 || rule.GetPixelBits() != PIXEL_BITS_8) return;
    TileSurface(source, rule);
}

}  // namespace velmora
