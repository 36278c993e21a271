#include "graphics/soft/transform.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include <emmintrin.h>

#include "graphics/soft/compositor.h"
#include "graphics/soft/transform_avx2.h"

namespace velmora {

namespace {

struct CWeights {
    int w00, w10, w01, w11;
};

inline CWeights Weights(int64_t sx, int64_t sy) {
    const int fx = int((sx >> 8) & 255), fy = int((sy >> 8) & 255);
    return {(((255 - fx) * (256 - fy)) >> 8) + 1, ((fx * (256 - fy)) >> 8) + 1, (((255 - fx) * (fy + 1)) >> 8) + 1,
            ((fx * (fy + 1)) >> 8) + 1};
}

inline int Mix(int p00, int p10, int p01, int p11, const CWeights& w) {
    return ((p00 * w.w00) >> 8) + ((p10 * w.w10) >> 8) + ((p01 * w.w01) >> 8) + ((p11 * w.w11) >> 8);
}

// The bilinear pixel of an unmasked source: both rows of two pixels in
// 16-bit lanes. Every product fits 16 bits (at most 255 x 256) and the sum
// wraps to 8 bits exactly like the scalar path.
inline void MixSse2(const uint8_t* p00, const uint8_t* p01, const CWeights& w, uint8_t* out) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p00)), zero);
    const __m128i bottom = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p01)), zero);
    const __m128i wt = _mm_unpacklo_epi64(_mm_set1_epi16(int16_t(w.w00)), _mm_set1_epi16(int16_t(w.w10)));
    const __m128i wb = _mm_unpacklo_epi64(_mm_set1_epi16(int16_t(w.w01)), _mm_set1_epi16(int16_t(w.w11)));
    __m128i sum =
        _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(top, wt), 8), _mm_srli_epi16(_mm_mullo_epi16(bottom, wb), 8));
    sum = _mm_add_epi16(sum, _mm_srli_si128(sum, 8));
    sum = _mm_and_si128(sum, _mm_set1_epi16(0xFF));
    const int v = _mm_cvtsi128_si32(_mm_packus_epi16(sum, sum));
    std::memcpy(out, &v, 4);
}

// count pixels of one row into out, the first at source position (sx, sy).
// Returns the columns the source covers, begin < 0 when none.
template <bool Masked, bool Vector>
CRowSpan RunRow(const CTransformJob& job, int64_t sx, int64_t sy, int count, uint8_t* out) {
    const int64_t left = int64_t(job.x0) << 16, top = int64_t(job.y0) << 16;
    CRowSpan span{-1, 0};
    for (int x = 0; x < count; ++x, sx += job.dxx, sy += job.dxy, out += 4) {
        // Up to half a pixel before the window still shows its edge.
        const int64_t cx = sx < left && sx >= left - 0x8000 ? left : sx;
        const int64_t cy = sy < top && sy >= top - 0x8000 ? top : sy;
        const int64_t ix = cx >> 16, iy = cy >> 16;
        if (ix < job.x0 || ix > job.x1 || iy < job.y0 || iy > job.y1) {
            std::memset(out, 0, 4);
            continue;
        }
        if (span.begin < 0) span.begin = x;
        span.end = x + 1;
        const uint8_t* p00 = job.src + size_t(iy) * size_t(job.srcPitch) + size_t(ix) * 4;
        if (job.smooth && ix + 1 <= job.x1 && iy + 1 <= job.y1) {
            const uint8_t* p10 = p00 + 4;
            const uint8_t* p01 = p00 + job.srcPitch;
            const uint8_t* p11 = p01 + 4;
            const CWeights w = Weights(cx, cy);
            if constexpr (Vector && !Masked) {
                MixSse2(p00, p01, w, out);
                continue;
            }
            for (int c = 0; c < 3; ++c) out[c] = uint8_t(Mix(p00[c], p10[c], p01[c], p11[c], w));
            if constexpr (Masked) {
                const int a =
                    job.srcOpaque ? Mix(255, 255, 255, 255, w) & 255 : Mix(p00[3], p10[3], p01[3], p11[3], w) & 255;
                const uint8_t* m = job.mask + size_t(iy) * size_t(job.maskPitch) + size_t(ix);
                const int mv = Mix(m[0], m[1], m[job.maskPitch], m[job.maskPitch + 1], w) & 255;
                out[3] = uint8_t((a * (mv + 1)) >> 8);
            } else {
                out[3] = uint8_t(Mix(p00[3], p10[3], p01[3], p11[3], w));
            }
        } else {
            std::memcpy(out, p00, 3);
            if constexpr (Masked) {
                const int a = job.srcOpaque ? 255 : p00[3];
                const int mv = job.mask[size_t(iy) * size_t(job.maskPitch) + size_t(ix)];
                out[3] = uint8_t((a * (mv + 1)) >> 8);
            } else {
                out[3] = p00[3];
            }
        }
    }
    return span;
}

template <bool Masked, bool Vector>
void Run(const CTransformJob& job) {
    int64_t rowX = job.sx, rowY = job.sy;
    for (int y = 0; y < job.height; ++y, rowX += job.dyx, rowY += job.dyy) {
        const CRowSpan span =
            RunRow<Masked, Vector>(job, rowX, rowY, job.width, job.dst + size_t(y) * size_t(job.dstPitch));
        if (job.spans) job.spans[y] = span.begin < 0 ? CRowSpan{} : span;
    }
}

int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if (a % b != 0 && (a < 0) != (b < 0)) --q;
    return q;
}

// The columns x (inclusive, possibly empty) where low <= start + x * step <= high.
struct CColumns {
    int64_t first, last;
};

CColumns Solve(int64_t start, int64_t step, int64_t low, int64_t high) {
    if (step == 0) return start >= low && start <= high ? CColumns{INT32_MIN, INT32_MAX} : CColumns{1, 0};
    if (step > 0) return {-FloorDiv(start - low, step), FloorDiv(high - start, step)};
    return {-FloorDiv(high - start, -step), FloorDiv(start - low, -step)};
}

CColumns Intersect(CColumns a, CColumns b) { return {std::max(a.first, b.first), std::min(a.last, b.last)}; }

// The smooth unmasked path with AVX2: per row, the columns the source covers
// are found in closed form, the columns around them cleared at once, and
// the inner run whose four taps need no edge rule goes eight pixels at a
// time when it has eight.
// The pixels and spans are those of the plain path.
void RunAvx2(const CTransformJob& job) {
    const int64_t left = int64_t(job.x0) << 16, top = int64_t(job.y0) << 16;
    int64_t rowX = job.sx, rowY = job.sy;
    for (int y = 0; y < job.height; ++y, rowX += job.dyx, rowY += job.dyy) {
        uint8_t* row = job.dst + size_t(y) * size_t(job.dstPitch);
        // Covered: up to half a pixel before the window shows its edge.
        const CColumns all{0, job.width - 1};
        const CColumns covered =
            Intersect(all, Intersect(Solve(rowX, job.dxx, left - 0x8000, (int64_t(job.x1) << 16) + 0xFFFF),
                                     Solve(rowY, job.dxy, top - 0x8000, (int64_t(job.y1) << 16) + 0xFFFF)));
        if (covered.first > covered.last) {
            std::memset(row, 0, size_t(job.width) * 4);
            if (job.spans) job.spans[y] = CRowSpan{};
            continue;
        }
        const int begin = int(covered.first), end = int(covered.last) + 1;
        std::memset(row, 0, size_t(begin) * 4);
        std::memset(row + size_t(end) * 4, 0, size_t(job.width - end) * 4);
        // Inner: no clamp, and the right and lower taps inside the window.
        const CColumns inner = Intersect(covered, Intersect(Solve(rowX, job.dxx, left, (int64_t(job.x1) << 16) - 1),
                                                            Solve(rowY, job.dxy, top, (int64_t(job.y1) << 16) - 1)));
        int innerBegin = end, innerCount = 0;
        if (inner.first <= inner.last && inner.last - inner.first + 1 >= 8) {
            innerBegin = int(inner.first);
            innerCount = int(inner.last - inner.first + 1);
        }
        RunRow<false, true>(job, rowX + begin * job.dxx, rowY + begin * job.dxy, innerBegin - begin,
                            row + size_t(begin) * 4);
        if (innerCount > 0)
            BilinearRunAvx2(job, int32_t(rowX + innerBegin * job.dxx), int32_t(rowY + innerBegin * job.dxy), innerCount,
                            row + size_t(innerBegin) * 4);
        const int rest = innerBegin + innerCount;
        RunRow<false, true>(job, rowX + rest * job.dxx, rowY + rest * job.dxy, end - rest, row + size_t(rest) * 4);
        if (job.spans) job.spans[y] = CRowSpan{begin, end};
    }
}

// The AVX2 path works on 32-bit positions and indices, found from 16-bit
// columns, rows and pitch (the compositor reports AVX2 only when the
// processor has it).
bool FitsAvx2(const CTransformJob& job) {
    return job.smooth && job.srcPitch % 4 == 0 && job.srcPitch / 4 < 32768 && job.x1 < 32767 && job.y1 < 32767 &&
           int64_t(job.y1 + 2) * (job.srcPitch / 4) < INT32_MAX;
}

}  // namespace

void TransformImage(const CTransformJob& job) {
    if (job.mask)
        Run<true, false>(job);
    else if (GetCompositorIsa() == CompositorIsa::Scalar)
        Run<false, false>(job);
    else if (GetCompositorIsa() == CompositorIsa::Avx2 && FitsAvx2(job))
        RunAvx2(job);
    else
        Run<false, true>(job);
}

CRect CoveredPixels(const CMatrix2D& world, int width, int height) {
    const float xs[4] = {0.5f, float(width) - 0.5f, 0.5f, float(width) - 0.5f};
    const float ys[4] = {0.5f, 0.5f, float(height) - 0.5f, float(height) - 0.5f};
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (int i = 0; i < 4; ++i) {
        float x, y;
        world.TransformPoint(xs[i], ys[i], x, y);
        minX = i ? std::min(minX, x) : x;
        minY = i ? std::min(minY, y) : y;
        maxX = i ? std::max(maxX, x) : x;
        maxY = i ? std::max(maxY, y) : y;
    }
    // floor rather than truncation: an image left of or above the origin
    // must keep its pixel position. Kept well inside int range whatever the
    // scale or position.
    auto edge = [](float v) { return int(std::clamp(std::floor(v), -1e9f, 1e9f)); };
    return CRect::FromEdges(edge(minX), edge(minY), edge(maxX), edge(maxY));
}

void SetSourceGeometry(CTransformJob& job, const CMatrix2D& inverse, int left, int top, const CRect& clip,
                       int surfaceWidth, int surfaceHeight) {
    const bool clipped = !clip.IsEmpty();
    // The source window never reaches past the surface, whatever the clip.
    job.x0 = clipped ? std::max(clip.GetLeft(), 0) : 0;
    job.y0 = clipped ? std::max(clip.GetTop(), 0) : 0;
    job.x1 = clipped ? std::min(clip.GetRight(), surfaceWidth - 1) : surfaceWidth - 1;
    job.y1 = clipped ? std::min(clip.GetBottom(), surfaceHeight - 1) : surfaceHeight - 1;
    // Pixel centres map to pixel centres, so that mirrored and rotated
    // layers keep every column and row.
    float sx, sy;
    inverse.TransformPoint(float(left) + 0.5f, float(top) + 0.5f, sx, sy);
    sx -= 0.5f;
    sy -= 0.5f;
    if (clipped) {
        sx += float(clip.GetLeft());
        sy += float(clip.GetTop());
    }
    auto fixed = [](float v) { return int64_t(double(v) * 65536.0); };
    job.sx = fixed(sx);
    job.sy = fixed(sy);
    job.dxx = fixed(inverse.A());
    job.dxy = fixed(inverse.C());
    job.dyx = fixed(inverse.B());
    job.dyy = fixed(inverse.D());
}

}  // namespace velmora
