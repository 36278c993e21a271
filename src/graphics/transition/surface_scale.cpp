/*
 * Resamples a rectangle of one four-byte surface into a rectangle of another by blending four
 * neighbouring pixels. ScaleSurface checks the input and either draws through Bilinear or, for
 * strong reductions, calls itself twice by way of a half-size surface.
 */
#include "graphics/transition/surface_scale.h"

#include <algorithm>

namespace velmora {

namespace {

// weight runs from 0 to 255 and is the share of b in 256ths: 100 and 200 with weight 128 give 150.
int Lerp8(int a, int b, int weight) { return (a * (256 - weight) + b * weight) >> 8; }

void Bilinear(ISurface& source, const CRect& src, ISurface& target, const CRect& dst) {
    // The products are 64-bit, since a width of 32769 times 65535 already exceeds a 32-bit int.
    const int64_t stepX = int64_t(src.GetWidth()) * 65535 / dst.GetWidth();
    const int64_t stepY = int64_t(src.GetHeight()) * 65535 / dst.GetHeight();
    const int lastX = std::min(src.GetRight(), source.GetWidth() - 1);
    const int lastY = std::min(src.GetBottom(), source.GetHeight() - 1);
    const int x0 = std::max(dst.GetLeft(), 0), x1 = std::min(dst.GetRight(), target.GetWidth() - 1);
    const int y0 = std::max(dst.GetTop(), 0), y1 = std::min(dst.GetBottom(), target.GetHeight() - 1);
    if (lastX < 0 || lastY < 0) return;
    for (int y = y0; y <= y1; ++y) {
        const int64_t fy = int64_t(src.GetTop()) * 65535 + stepY * (y - dst.GetTop());
        const int sy = std::clamp(int(fy >> 16), 0, lastY);
        // On the last row both samples are the same line, so nothing is read past the source.
        const int sy2 = std::min(sy + 1, lastY);
        const int wy = int(fy >> 8) & 0xFF;
        const uint8_t* row1 = source.GetLine(sy);
        const uint8_t* row2 = source.GetLine(sy2);
        uint8_t* out = target.GetLine(y);
        if (!row1 || !row2 || !out) continue;
        for (int x = x0; x <= x1; ++x) {
            const int64_t fx = int64_t(src.GetLeft()) * 65535 + stepX * (x - dst.GetLeft());
            const int sx = std::clamp(int(fx >> 16), 0, lastX);
            const int sx2 = std::min(sx + 1, lastX);
            const int wx = int(fx >> 8) & 0xFF;
            for (int c = 0; c < 4; ++c) {
                const int top = Lerp8(row1[sx * 4 + c], row1[sx2 * 4 + c], wx);
                const int bottom = Lerp8(row2[sx * 4 + c], row2[sx2 * 4 + c], wx);
                out[x * 4 + c] = uint8_t(Lerp8(top, bottom, wy));
            }
        }
    }
}

}  // namespace

void ScaleSurface(ISurface& source, const CRect& src, ISurface& target, const CRect& dst) {
    const int sw = src.GetWidth(), sh = src.GetHeight(), dw = dst.GetWidth(), dh = dst.GetHeight();
    if (sw <= 0 || sh <= 0 || dw < 1 || dh < 1) return;
    if (source.GetBytesPerPixel() != 4 || target.GetBytesPerPixel() != 4) return;
    // Blending reads two pixels per axis, so a stronger reduction would skip source pixels. From
    // 1280 to 200 wide, the ratios 0.16 and 0.31 lead to halves of 640 and 320, and 0.625 is then
    // drawn directly. Rounding the half up keeps the first inner call at 0.5 or more, so that call
    // does not halve again.
    if (double(dw) / sw < 0.5 || double(dh) / sh < 0.5) {
        CSurface half;
        if (half.Init((sw + 1) / 2, (sh + 1) / 2, source.GetPixelBits(), 0)) return;
        ScaleSurface(source, src, half, CRect::FromSize(0, 0, half.GetWidth(), half.GetHeight()));
        ScaleSurface(half, CRect::FromSize(0, 0, half.GetWidth(), half.GetHeight()), target, dst);
        return;
    }
    source.Lock();
    target.Lock();
    Bilinear(source, src, target, dst);
    target.Update();
    target.Unlock();
    source.Unlock();
}

}  // namespace velmora
