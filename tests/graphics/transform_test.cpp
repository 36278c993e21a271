// The software layer transform: the 8-bit bilinear weights, and the vector
// paths against the plain one on random pictures and matrices and on the
// geometries layers draw with.
#include "graphics/soft/transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "graphics/matrix2d.h"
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

TEST(Transform, VectorPathsMatchPlainPathOnLayerGeometries) {
    // Layer drawings set up as CLayer does: the world matrix about the
    // picture (or its clip), the cache the covered pixels and a margin.
    // Turns give rows of every length, so that the inner runs end at every
    // place within a group of eight, and run short of eight too.
    struct CGeometry {
        const char* name;
        int width, height, pitch;  // picture size and row length, in pixels
        CRect clip;                // empty: the whole picture
        float degrees, scaleX, scaleY, x, y;
    };
    const CGeometry geometries[] = {
        {"turned 10 degrees, 1.5x", 64, 48, 64, {}, 10, 1.5f, 1.5f, 0, 0},
        {"turned 30 degrees, 1.5x, off the pixel grid", 64, 48, 64, {}, 30, 1.5f, 1.5f, 0.3f, 0.7f},
        {"upright, half a pixel off", 45, 20, 45, {}, 0, 1, 1, 0.5f, 0.5f},
        {"turned -75 degrees, shrunk", 80, 60, 80, {}, -75, 0.7f, 0.6f, 0, 0},
        {"mirrored across, turned 20 degrees", 50, 40, 50, {}, 20, -1.25f, 1.25f, 0, 0},
        {"upside down, 2x: both steps negative", 40, 30, 40, {}, 180, 2, 2, 0, 0},
        {"mirrored upright, clipped window", 60, 50, 70, CRect::FromEdges(7, 5, 44, 38), 5, 1.3f, -1.3f, 0, 0},
        {"near vertical", 40, 30, 40, {}, 89, 1.5f, 1.5f, 0, 0},
        {"stretched thin and tall", 70, 12, 70, {}, 3, 0.3f, 4, 0, 0},
        // Indices past 16 bits: the source index is found in 32 bits.
        {"long rows, turned 45 degrees, shrunk", 300, 240, 400, {}, 45, 0.5f, 0.5f, 0, 0},
        // A row length past 16 bits, in pixels.
        {"pitch of 33000 pixels", 24, 6, 33000, {}, 12, 1.5f, 1.5f, 0, 0},
    };
    Restore restore;
    std::vector<CompositorIsa> isas = {CompositorIsa::Sse2};
    if (CpuHasAvx2()) isas.push_back(CompositorIsa::Avx2);
    std::mt19937 rng(5);
    for (const CGeometry& g : geometries) {
        SCOPED_TRACE(g.name);
        // Random pixels with a white block: the bilinear sum of white wraps
        // past 255, as the plain path's byte store makes it.
        std::vector<uint32_t> src(size_t(g.pitch) * size_t(g.height));
        for (auto& p : src) p = rng();
        for (int y = g.height / 3; y < g.height / 2; ++y)
            std::fill_n(src.begin() + y * g.pitch, g.width / 2, 0xFFFFFFFFu);
        const int w = g.clip.IsEmpty() ? g.width : g.clip.GetWidth();
        const int h = g.clip.IsEmpty() ? g.height : g.clip.GetHeight();
        CMatrix2D world;
        world.Translate(2.0f * float(w) + g.x, 2.0f * float(h) + g.y);
        world.Rotate(g.degrees * 3.1415927f / 180.0f);
        world.Scale(g.scaleX, g.scaleY);
        world.Translate(-float(w) / 2.0f, -float(h) / 2.0f);
        CMatrix2D inverse = world;
        inverse.Invert();
        const CRect covered = CoveredPixels(world, w, h);
        const int left = covered.GetLeft() - 3, top = covered.GetTop() - 3;
        const int dw = covered.GetWidth() + 6, dh = covered.GetHeight() + 6;
        CTransformJob job;
        job.width = dw;
        job.height = dh;
        job.dstPitch = dw * 4;
        job.src = reinterpret_cast<const uint8_t*>(src.data());
        job.srcPitch = g.pitch * 4;
        job.smooth = true;
        SetSourceGeometry(job, inverse, left, top, g.clip, g.width, g.height);
        std::vector<uint32_t> plain(size_t(dw) * size_t(dh)), vector(plain.size());
        std::vector<CRowSpan> plainSpans(size_t(dh), CRowSpan{-1, -1}), vectorSpans(plainSpans.size());
        SetCompositorIsa(CompositorIsa::Scalar);
        job.dst = reinterpret_cast<uint8_t*>(plain.data());
        job.spans = plainSpans.data();
        TransformImage(job);
        ASSERT_GT(std::count_if(plainSpans.begin(), plainSpans.end(), [](CRowSpan s) { return s.end - s.begin > 16; }),
                  0)
            << "the picture covers long rows";
        for (CompositorIsa isa : isas) {
            SetCompositorIsa(isa);
            std::fill(vector.begin(), vector.end(), 0xDEADBEEFu);
            std::fill(vectorSpans.begin(), vectorSpans.end(), CRowSpan{-1, -1});
            job.dst = reinterpret_cast<uint8_t*>(vector.data());
            job.spans = vectorSpans.data();
            TransformImage(job);
            for (int y = 0; y < dh; ++y) {
                for (int x = 0; x < dw; ++x) {
                    ASSERT_EQ(plain[size_t(y * dw + x)], vector[size_t(y * dw + x)])
                        << "isa " << int(isa) << " at " << x << "," << y;
                }
                ASSERT_EQ(plainSpans[size_t(y)].begin, vectorSpans[size_t(y)].begin)
                    << "isa " << int(isa) << " row " << y;
                ASSERT_EQ(plainSpans[size_t(y)].end, vectorSpans[size_t(y)].end) << "isa " << int(isa) << " row " << y;
            }
        }
    }
}

}  // namespace
}  // namespace velmora
