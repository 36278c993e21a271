// The AVX2 kernel of the layer transform: eight bilinear pixels at a time,
// with exactly the arithmetic of the plain path.
#pragma once

#include <cstdint>

#include "graphics/soft/transform.h"

namespace velmora {

// count (at least 8) unmasked bilinear pixels of one row, the first at
// source position (sx, sy) in 16.16, stepping by the job's dxx and dxy. Every
// pixel must have all four taps inside the source window without an edge
// clamp, the positions and indices must fit 32 bits, and the pitch must be
// under 32768 pixels. Only call with AVX2 present.
void BilinearRunAvx2(const CTransformJob& job, int32_t sx, int32_t sy, int count, uint8_t* out);

}  // namespace velmora
