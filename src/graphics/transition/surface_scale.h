// Shrinking and enlarging screen captures for save thumbnails.
#pragma once

#include "graphics/geometry.h"
#include "graphics/surface.h"

namespace velmora {

// Scales the rectangle src of source into the rectangle dst of target, both
// four-byte surfaces. Bilinear in 16.16 steps; a reduction below one half
// goes through halving steps so that every source pixel still counts.
// Parts of the rectangles outside their surfaces are left out.
void ScaleSurface(ISurface& source, const CRect& src, ISurface& target, const CRect& dst);

}  // namespace velmora
