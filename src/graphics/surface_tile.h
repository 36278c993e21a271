// Repeating a small picture over a larger surface (rule images, side bars).
#pragma once

#include "graphics/surface.h"

namespace velmora {

// Covers surface with copies of picture from its top-left corner: row y takes
// picture row y mod picture height, repeated along the row and cut at the
// right edge. Pixels of equal size are copied as they are; a one-byte (grey)
// picture on a four-byte surface becomes opaque grey. Nothing for other
// pairs or when either is empty.
void TileSurface(ISurface& picture, ISurface& surface);

}  // namespace velmora
