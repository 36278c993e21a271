// The compositor's blend modes against a plain transcription of the blend
// table, on random pixels, for every instruction set the processor has.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "graphics/soft/compositor.h"

namespace velmora {
namespace {

// Rounds down, not towards zero: Shr8(-1) is -1 where -1 / 256 is 0. Mode 0 meets negative values
// when the source is darker than the destination, so a division would not do there.
int Shr8(int v) { return v >> 8; }  // arithmetic
int Min255(int v) { return v < 255 ? v : 255; }

// One destination pixel per the table; returns the new pixel.
uint32_t Reference(uint32_t dst, uint32_t src, int mode, bool withAlpha, int A, uint32_t key) {
    const int sa = int(src >> 24);
    // The one path that copies the source's top byte; the others keep the destination's.
    if (mode == 0 && !withAlpha && A == 255) return src;
    // Mode 3 goes by the key alone: it compares the low 24 bits and ignores the source alpha, even
    // when withAlpha is set.
    if (mode == 3) {
        if ((src & 0xFFFFFF) == (key & 0xFFFFFF)) return dst;
    } else if (withAlpha && sa == 0) {
        return dst;
    }
    uint32_t out = dst & 0xFF000000;
    for (int c = 0; c < 3; ++c) {
        const int s = int(src >> (8 * c)) & 255;
        const int d = int(dst >> (8 * c)) & 255;
        int r = 0;
        switch (mode) {
        case 0:
            // With s 200, d 100 and sa 128, an A of 255 gives 100 + (100 * 128 >> 8) = 150, and an
            // A of 128 gives 100 + (50 * 128 >> 8) = 125. Each shift drops bits, so merging the
            // two could change the result.
            if (withAlpha)
                r = A == 255 ? d + Shr8((s - d) * sa) : d + Shr8(Shr8(A * (s - d)) * sa);
            else
                r = d + Shr8(A * (s - d));
            break;
        case 1:
            if (withAlpha)
                r = A == 255 ? Min255(d + s * sa / 256) : Min255(d + Shr8(Shr8(A * s) * sa));
            else
                r = A == 255 ? Min255(d + s) : Min255(d + Shr8(A * s));
            break;
        case 2:
            // For a byte, x ^ 255 is 255 - x. Even white darkens a little: s 255 at A 255 without
            // alpha turns d 200 into 200 * 255 >> 8 = 199.
            if (withAlpha)
                r = A == 255 ? Shr8(d * (Shr8((255 - s) * sa) ^ 255))
                             : Shr8(d * (Shr8(Shr8(A * (255 - s)) * sa) ^ 255));
            else
                r = A == 255 ? Shr8(d * s) : Shr8(d * (Shr8(A * (255 - s)) ^ 255));
            break;
        case 3: r = A == 255 ? s : d + Shr8(A * (s - d)); break;
        case 4: {
            // The clamp matters here too: s 255 and d 255 without alpha at A 255 give 255 + 255 -
            // 254 = 256, which the mask below would turn into 0.
            if (withAlpha && A == 255) {
                const int t = s * sa / 256;
                r = Min255(d + t - t * d / 256);
            } else if (withAlpha) {
                const int t = Shr8(Shr8(A * s) * sa);
                r = Min255(d + t - Shr8(t * d));
            } else if (A == 255) {
                r = Min255(d + s - s * d / 256);
            } else {
                const int t = Shr8(A * s);
                r = Min255(d + t - Shr8(t * d));
            }
            break;
        }
        }
        out |= uint32_t(r & 255) << (8 * c);
    }
    return out;
}

class BlendTable : public ::testing::TestWithParam<CompositorIsa> {
protected:
    void SetUp() override {
        if (GetParam() == CompositorIsa::Avx2 && !CpuHasAvx2()) GTEST_SKIP() << "no AVX2 here";
        SetCompositorIsa(GetParam());
        // Makes sure the request took effect; otherwise the case could pass on another instruction
        // set.
        ASSERT_EQ(GetCompositorIsa(), GetParam());
    }
    void TearDown() override { SetCompositorIsa(CompositorIsa::Avx2); }
};

TEST_P(BlendTable, EveryModeMatchesTheTable) {
    std::mt19937 rng(1234);
    const uint32_t key = 0x00405060;
    constexpr int kPixels = 203;  // not a multiple of any vector width: tails are covered
    // The last entry is the key colour under a top byte of 7F, so mode 3 must skip it although the
    // top bytes differ.
    const uint32_t edges[] = {0x00000000, 0xFFFFFFFF, 0x00FFFFFF, 0xFF000000, 0x01010101, 0x80808080, 0x7F405060};
    for (int mode = 0; mode <= 4; ++mode)
        for (bool withAlpha : {false, true})
            for (int A : {255, 254, 128, 1, 0, 77}) {
                SCOPED_TRACE(::testing::Message() << "mode " << mode << " alpha " << withAlpha << " A " << A);
                std::vector<uint32_t> src(kPixels), dst(kPixels);
                for (int i = 0; i < kPixels; ++i) {
                    src[size_t(i)] = rng();
                    dst[size_t(i)] = rng();
                    if (i % 9 == 0) src[size_t(i)] &= 0x00FFFFFF;                           // source alpha 0
                    if (i % 9 == 1) src[size_t(i)] |= 0xFF000000;                           // source alpha 255
                    if (i % 11 == 2) src[size_t(i)] = (src[size_t(i)] & 0xFF000000) | key;  // key colour
                    // Has to follow the alpha 255 step, which sets pixels 28, 37 and 46 opaque and
                    // would break up the transparent run.
                    if (i >= 24 && i < 48) src[size_t(i)] &= 0x00FFFFFF;                    // whole vectors transparent
                    if (i < 7) src[size_t(i)] = edges[i];
                    if (i >= 7 && i < 14) dst[size_t(i)] = edges[i - 7];
                }
                // The expected row is worked out first because BlendRow overwrites dst in place.
                std::vector<uint32_t> want(kPixels);
                for (int i = 0; i < kPixels; ++i)
                    want[size_t(i)] = Reference(dst[size_t(i)], src[size_t(i)], mode, withAlpha, A, key);
                BlendRow(reinterpret_cast<uint8_t*>(dst.data()), reinterpret_cast<const uint8_t*>(src.data()), kPixels,
                         mode, withAlpha, A, key);
                for (int i = 0; i < kPixels; ++i)
                    ASSERT_EQ(dst[size_t(i)], want[size_t(i)])
                        << "pixel " << i << std::hex << " src " << src[size_t(i)];
            }
}

TEST_P(BlendTable, OtherModesDrawNothing) {
    uint32_t d = 0x12345678, s = 0xFFFFFFFF;
    // Opaque white would change this pixel in each of modes 0 to 4, so an unchanged value shows
    // that mode 5 wrote nothing.
    BlendRow(reinterpret_cast<uint8_t*>(&d), reinterpret_cast<const uint8_t*>(&s), 1, 5, true, 255, 0);
    EXPECT_EQ(d, 0x12345678u);
}

INSTANTIATE_TEST_SUITE_P(Isa, BlendTable,
                         ::testing::Values(CompositorIsa::Scalar, CompositorIsa::Sse2, CompositorIsa::Avx2),
                         [](const auto& test) {
                             return std::string(test.param == CompositorIsa::Scalar ? "Scalar"
                                                : test.param == CompositorIsa::Sse2 ? "Sse2"
                                                                                    : "Avx2");
                         });

}  // namespace
}  // namespace velmora
