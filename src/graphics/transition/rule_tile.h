// Rule images smaller or larger than the screen are tiled over the rule
// surface of the stage.
#pragma once

#include "graphics/surface.h"

namespace velmora {

// Covers rule (PIXEL_BITS_8) with copies of source (PIXEL_BITS_8): row y
// takes source row y mod source height, repeated along the row and cut at
// the right edge. Nothing when either is empty or not 8-bit.
void TileRule(ISurface& source, ISurface& rule);

}  // namespace velmora
