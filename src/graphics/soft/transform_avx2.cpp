// Compiled for AVX2 through the target pragma; only called after the
// processor has been asked whether it has AVX2.
#include "graphics/soft/transform_avx2.h"

#include <algorithm>
#include <cstddef>

#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace velmora {

namespace {

// The 64-bit pairs (a pixel and its right neighbour) at indices a and b.
// Plain loads: gather instructions are slower on some processors than the
// loads they stand for.
inline __m128i Pairs(const uint8_t* p, uint32_t a, uint32_t b) {
    const __m128d low = _mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + size_t(a) * 4)));
    return _mm_castpd_si128(_mm_loadh_pd(low, reinterpret_cast<const double*>(p + size_t(b) * 4)));
}

// The pairs at indices a, b | c, d as pairs of floats, for the shuffle that
// splits them into left and right taps.
inline __m256 Pairs(const uint8_t* p, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return _mm256_castsi256_ps(_mm256_inserti128_si256(_mm256_castsi128_si256(Pairs(p, a, b)), Pairs(p, c, d), 1));
}

// One tap of eight pixels. Blue and red, then green and alpha, go to the
// high byte of 16-bit lanes, so that the high half of the product with the
// weight (at most 256) is (p * w) >> 8 and one weight serves both halves.
inline void AddTap(__m256i pixels, __m256i weight, __m256i& blueRed, __m256i& greenAlpha) {
    const __m256i high = _mm256_set1_epi32(int32_t(0xFF00FF00));
    blueRed = _mm256_add_epi16(blueRed, _mm256_mulhi_epu16(_mm256_slli_epi16(pixels, 8), weight));
    greenAlpha = _mm256_add_epi16(greenAlpha, _mm256_mulhi_epu16(_mm256_and_si256(pixels, high), weight));
}

// Eight bilinear pixels at source positions x, y (16.16) into out. pitch:
// (1, pitch in pixels) as 16-bit halves, against (column, row), so that one
// madd finds each index. The source is passed apart from the job, which a
// store to out could change as far as the compiler knows.
inline void Bilinear8(const uint8_t* src, const uint8_t* below, __m256i pitch, __m256i x, __m256i y, uint8_t* out) {
    const __m256i index = _mm256_madd_epi16(_mm256_blend_epi16(_mm256_srli_epi32(x, 16), y, 0xAA), pitch);
    // Two indices per move to a general register.
    const __m128i indexLow = _mm256_castsi256_si128(index), indexHigh = _mm256_extracti128_si256(index, 1);
    const auto q0 = uint64_t(_mm_cvtsi128_si64(indexLow)), q1 = uint64_t(_mm_extract_epi64(indexLow, 1));
    const auto q2 = uint64_t(_mm_cvtsi128_si64(indexHigh)), q3 = uint64_t(_mm_extract_epi64(indexHigh, 1));
    const auto i0 = uint32_t(q0), i1 = uint32_t(q0 >> 32), i2 = uint32_t(q1), i3 = uint32_t(q1 >> 32);
    const auto i4 = uint32_t(q2), i5 = uint32_t(q2 >> 32), i6 = uint32_t(q3), i7 = uint32_t(q3 >> 32);
    // Pairs of pixels 0, 1 | 4, 5 and 2, 3 | 6, 7, split into left and right
    // taps with pixels 0 to 7 in order.
    const __m256 topA = Pairs(src, i0, i1, i4, i5), topB = Pairs(src, i2, i3, i6, i7);
    const __m256 bottomA = Pairs(below, i0, i1, i4, i5), bottomB = Pairs(below, i2, i3, i6, i7);
    const __m256i p00 = _mm256_castps_si256(_mm256_shuffle_ps(topA, topB, 0x88));
    const __m256i p10 = _mm256_castps_si256(_mm256_shuffle_ps(topA, topB, 0xDD));
    const __m256i p01 = _mm256_castps_si256(_mm256_shuffle_ps(bottomA, bottomB, 0x88));
    const __m256i p11 = _mm256_castps_si256(_mm256_shuffle_ps(bottomA, bottomB, 0xDD));
    // fx << 8 and (255 - fx) << 8 in both 16-bit halves, against 256 - fy
    // and fy + 1: the high half of each product is the plain path's weight
    // less one.
    const __m256i fraction = _mm256_setr_epi8(-1, 1, -1, 1, -1, 5, -1, 5, -1, 9, -1, 9, -1, 13, -1, 13, -1, 1, -1, 1,
                                              -1, 5, -1, 5, -1, 9, -1, 9, -1, 13, -1, 13);
    const __m256i one = _mm256_set1_epi16(1);
    const __m256i right = _mm256_shuffle_epi8(x, fraction);
    const __m256i left = _mm256_xor_si256(right, _mm256_set1_epi32(int32_t(0xFF00FF00)));
    const __m256i fy = _mm256_srli_epi16(_mm256_shuffle_epi8(y, fraction), 8);
    const __m256i top = _mm256_sub_epi16(_mm256_set1_epi16(256), fy), bottom = _mm256_add_epi16(fy, one);
    __m256i blueRed = _mm256_setzero_si256(), greenAlpha = _mm256_setzero_si256();
    AddTap(p00, _mm256_add_epi16(_mm256_mulhi_epu16(left, top), one), blueRed, greenAlpha);
    AddTap(p10, _mm256_add_epi16(_mm256_mulhi_epu16(right, top), one), blueRed, greenAlpha);
    AddTap(p01, _mm256_add_epi16(_mm256_mulhi_epu16(left, bottom), one), blueRed, greenAlpha);
    AddTap(p11, _mm256_add_epi16(_mm256_mulhi_epu16(right, bottom), one), blueRed, greenAlpha);
    // Each sum wraps to 8 bits like the plain path's byte store.
    const __m256i low8 = _mm256_set1_epi16(0xFF);
    const __m256i pixels = _mm256_or_si256(_mm256_and_si256(blueRed, low8), _mm256_slli_epi16(greenAlpha, 8));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), pixels);
}

// How many rows below the current one the source is fetched ahead.
constexpr int kAheadRows = 4;

}  // namespace

void BilinearRunAvx2(const CTransformJob& job, int32_t sx, int32_t sy, int count, uint8_t* out) {
    const uint8_t* src = job.src;
    const int srcPitch = job.srcPitch;
    const uint8_t* below = src + srcPitch;
    const __m256i pitch = _mm256_set1_epi32(int32_t(uint32_t(srcPitch / 4) << 16 | 1u));
    // Positions wrap in 32 bits like the 64-bit ones would not, but every
    // position used lies inside the window and so is exact.
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i stepX = _mm256_set1_epi32(int32_t(job.dxx)), stepY = _mm256_set1_epi32(int32_t(job.dxy));
    __m256i x = _mm256_add_epi32(_mm256_set1_epi32(sx), _mm256_mullo_epi32(lanes, stepX));
    __m256i y = _mm256_add_epi32(_mm256_set1_epi32(sy), _mm256_mullo_epi32(lanes, stepY));
    const __m256i eightX = _mm256_slli_epi32(stepX, 3), eightY = _mm256_slli_epi32(stepY, 3);
    // A new source line would otherwise be waited for at its first tap: the
    // slanted walk defeats the hardware prefetcher. The walk ahead may leave
    // the picture (a prefetch never faults); a row step too large to share
    // lines is cut short.
    const int64_t far = int64_t(1) << 24;
    int64_t aheadX = sx + kAheadRows * std::clamp(job.dyx, -far, far);
    int64_t aheadY = sy + kAheadRows * std::clamp(job.dyy, -far, far);
    const int64_t aheadStepX = job.dxx * 8, aheadStepY = job.dxy * 8;
    const auto source = reinterpret_cast<uintptr_t>(src);
    int i = 0;
    for (; i + 8 <= count; i += 8, out += 32) {
        const uintptr_t ahead = source + uintptr_t((aheadY >> 16) * srcPitch + (aheadX >> 16) * 4);
        _mm_prefetch(reinterpret_cast<const char*>(ahead), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(ahead + uintptr_t(srcPitch)), _MM_HINT_T0);
        aheadX += aheadStepX;
        aheadY += aheadStepY;
        Bilinear8(src, below, pitch, x, y, out);
        x = _mm256_add_epi32(x, eightX);
        y = _mm256_add_epi32(y, eightY);
    }
    // The last eight end at count: the pixels done twice come out the same.
    if (i < count) {
        const __m256i column = _mm256_add_epi32(lanes, _mm256_set1_epi32(count - 8));
        Bilinear8(src, below, pitch, _mm256_add_epi32(_mm256_set1_epi32(sx), _mm256_mullo_epi32(column, stepX)),
                  _mm256_add_epi32(_mm256_set1_epi32(sy), _mm256_mullo_epi32(column, stepY)),
                  out - size_t(i + 8 - count) * 4);
    }
}

}  // namespace velmora

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
