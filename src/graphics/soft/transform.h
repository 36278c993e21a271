// The layer transform: resamples a surface through an inverse matrix in
// 16.16 fixed point, nearest or with 8-bit bilinear weights. The geometry
// and opacity helpers are shared with the OpenGL renderer, whose shader
// steps the same way, so that both draw a layer on the same pixels.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "graphics/geometry.h"
#include "graphics/matrix2d.h"

namespace velmora {

// The destination columns of one row that the source covers: begin to end,
// end excluded; begin == end when none.
struct CRowSpan {
    int begin = 0;
    int end = 0;
};

struct CTransformJob {
    uint8_t* dst = nullptr;  // four-byte pixels
    int dstPitch = 0;
    int width = 0;
    int height = 0;
    const uint8_t* src = nullptr;  // four-byte pixels
    int srcPitch = 0;
    const uint8_t* mask = nullptr;  // optional, one byte per pixel, same size as src
    int maskPitch = 0;
    bool srcOpaque = false;                // the source alpha byte counts as 255 (masked PIXEL_BITS_24)
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // source window, inclusive
    int64_t sx = 0, sy = 0;                // source position of the first pixel, 16.16
    int64_t dxx = 0, dxy = 0;              // source step per destination column
    int64_t dyx = 0, dyy = 0;              // source step per destination row
    bool smooth = false;
    // Optional, one per destination row: filled with the covered columns.
    // An affine map covers one run per row, so the span is exact.
    CRowSpan* spans = nullptr;
};

void TransformImage(const CTransformJob& job);

// The target pixels a width x height image covers under world: the centres
// of its corner pixels, transformed and floored (inclusive edges).
CRect CoveredPixels(const CMatrix2D& world, int width, int height);

// Sets the source window and the 16.16 stepping of job, so that its first
// destination pixel is target pixel (left, top). inverse: the inverse of the
// world matrix; clip: the part of the surface drawn (empty: all of it).
void SetSourceGeometry(CTransformJob& job, const CMatrix2D& inverse, int left, int top, const CRect& clip,
                       int surfaceWidth, int surfaceHeight);

// The opacity byte a layer blends with, from its accumulated alpha; clamped
// before the conversion so that no alpha overflows int.
inline int LayerOpacity(float alpha) { return int(std::clamp(std::floor(alpha + 0.5f), 0.0f, 255.0f)); }

}  // namespace velmora
