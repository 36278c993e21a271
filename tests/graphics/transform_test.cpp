// The software layer transform: the 8-bit bilinear weights, and the vector
// path against the plain one on random pictures and matrices.
#include "graphics/soft/transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "graphics/soft/compositor.h"

namespace velmora {
namespace {

struct Restore {
    ~Restore() { SetCompositorIsa(CompositorIsa::Avx2); }
};

TEST(Transform, BilinearWeightsOfHalfAPixel) {
    // 2 x 2 source: colour 0 on the left, 200 on the right.
    std::vector<uint32_t> src = {0xFF000000, 0xFFC8C8C8, 0xFF000000, 0xFFC8C8C8};
    uint32_t out = 0;
    CTransformJob job;
    job.dst = reinterpret_cast<uint8_t*>(&out);
    job.dstPitch = 4;
    job.width = job.height = 1;
    job.src = reinterpret_cast<const uint8_t*>(src.data());
    job.srcPitch = 8;
    job.x1 = job.y1 = 1;
    job.sx = 0x8000;
    job.smooth = true;
    Restore restore;
    for (CompositorIsa isa : {CompositorIsa::Scalar, CompositorIsa::Sse2}) {
        SetCompositorIsa(isa);
        TransformImage(job);
        // w00 = 128, w10 = 129, w01 = w11 = 1: 200 * 129 >> 8 = 100.
        EXPECT_EQ(out & 0xFF, 100u);
        EXPECT_EQ(out >> 24, (255 * 128 >> 8) + (255 * 129 >> 8) + 0u) << "alpha mixes too";
    }
    // Outside the window: transparent; the last column: nearest.
    job.sx = int64_t(5) << 16;
    TransformImage(job);
    EXPECT_EQ(out, 0u);
    job.sx = int64_t(1) << 16;
    TransformImage(job);
    EXPECT_EQ(out, 0xFFC8C8C8u);
}

TEST(Transform, VectorPathMatchesPlainPath) {
    std::mt19937 rng(99);
    const int sw = 37, sh = 23, dw = 61, dh = 45;
    std::vector<uint32_t> src(size_t(sw * sh));
    for (auto& p : src) p = rng();
    Restore restore;
    // Every vector path against the plain one; the AVX2 path finds the
    // covered and inner columns of each row in closed form, so the trials
    // reach the window's edges from both sides at many steps.
    std::vector<CompositorIsa> isas = {CompositorIsa::Sse2};
    if (CpuHasAvx2()) isas.push_back(CompositorIsa::Avx2);
    for (int trial = 0; trial < 2000; ++trial) {
        CTransformJob job;
        job.width = dw;
        job.height = dh;
        job.dstPitch = dw * 4;
        job.src = reinterpret_cast<const uint8_t*>(src.data());
        job.srcPitch = sw * 4;
        job.x0 = int(rng() % 3);
        job.y0 = int(rng() % 3);
        job.x1 = sw - 1 - int(rng() % 3);
        job.y1 = sh - 1 - int(rng() % 3);
        // Mostly steps below a pixel (long inner runs), some exact or zero.
        auto step = [&] {
            const uint32_t kind = rng() % 8;
            if (kind == 0) return int64_t(0);
            if (kind == 1) return int64_t(rng() % 2 ? 65536 : -65536);
            if (kind == 2) return int64_t(rng() % 2 ? 32768 : -32768);
            return int64_t(rng() % 131072) - 65536;
        };
        // Positions and steps on whole and half pixels hit the window's
        // edges exactly.
        auto position = [&](int size) {
            const int64_t whole = int64_t(rng() % uint32_t(size + 8)) - 4;
            const int64_t fractions[] = {0, 0x8000, 0xFFFF, 0x7FFF, int64_t(rng() % 65536)};
            return (whole << 16) + fractions[rng() % 5];
        };
        job.sx = position(sw);
        job.sy = position(sh);
        job.dxx = step();
        job.dxy = step();
        job.dyx = step();
        job.dyy = step();
        job.smooth = true;
        std::vector<uint32_t> plain(size_t(dw * dh)), vector(size_t(dw * dh));
        std::vector<CRowSpan> plainSpans(static_cast<size_t>(dh)), vectorSpans(static_cast<size_t>(dh));
        SetCompositorIsa(CompositorIsa::Scalar);
        job.dst = reinterpret_cast<uint8_t*>(plain.data());
        job.spans = plainSpans.data();
        TransformImage(job);
        for (CompositorIsa isa : isas) {
            SetCompositorIsa(isa);
            std::fill(vector.begin(), vector.end(), 0xDEADBEEFu);
            job.dst = reinterpret_cast<uint8_t*>(vector.data());
            job.spans = vectorSpans.data();
            TransformImage(job);
            ASSERT_EQ(plain, vector) << "trial " << trial << " isa " << int(isa);
            for (int y = 0; y < dh; ++y) {
                ASSERT_EQ(plainSpans[size_t(y)].begin, vectorSpans[size_t(y)].begin)
                    << "trial " << trial << " row " << y;
                ASSERT_EQ(plainSpans[size_t(y)].end, vectorSpans[size_t(y)].end) << "trial " << trial << " row " << y;
            }
        }
        // Every pixel written lies inside its row's span.
        for (int y = 0; y < dh; ++y) {
            const CRowSpan& span = plainSpans[size_t(y)];
            ASSERT_LE(span.begin, span.end);
            for (int x = 0; x < dw; ++x) {
                if (x < span.begin || x >= span.end) {
                    ASSERT_EQ(plain[size_t(y * dw + x)], 0u) << x << "," << y;
                }
            }
        }
    }
}

}  // namespace
}  // namespace velmora
