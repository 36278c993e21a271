// Compiled for AVX2 through the target pragma; only called after the
// processor has been asked whether it has AVX2.
#include "graphics/soft/transform_avx2.h"

#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace velmora {

namespace {

// Each pixel's 16-bit weight in all four of its channel lanes, in the order
// unpacklo/unpackhi_epi8 put pixels: (0, 1 | 4, 5) and (2, 3 | 6, 7).
inline void SpreadWeight(__m256i w, __m256i& lo, __m256i& hi) {
    const __m256i twice = _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
    lo = _mm256_unpacklo_epi32(twice, twice);
    hi = _mm256_unpackhi_epi32(twice, twice);
}

// (p * w) >> 8 per channel of one tap, in 16-bit lanes: every product fits
// 16 bits (at most 255 x 256).
inline void AddTap(__m256i pixels, __m256i w, __m256i& sumLo, __m256i& sumHi) {
    const __m256i zero = _mm256_setzero_si256();
    __m256i wLo, wHi;
    SpreadWeight(w, wLo, wHi);
    sumLo = _mm256_add_epi16(sumLo, _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(pixels, zero), wLo), 8));
    sumHi = _mm256_add_epi16(sumHi, _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(pixels, zero), wHi), 8));
}

// ((a * b) >> 8) + 1 per 32-bit lane: one bilinear weight.
inline __m256i Weight(__m256i a, __m256i b) {
    return _mm256_add_epi32(_mm256_srli_epi32(_mm256_mullo_epi32(a, b), 8), _mm256_set1_epi32(1));
}

}  // namespace

void BilinearRunAvx2(const CTransformJob& job, int32_t sx, int32_t sy, int count, uint8_t* out) {
    const auto* src = reinterpret_cast<const int*>(job.src);
    const auto* below = reinterpret_cast<const int*>(job.src + job.srcPitch);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    // Positions wrap in 32 bits like the 64-bit ones would not, but every
    // position used lies inside the window and so is exact.
    __m256i x = _mm256_add_epi32(_mm256_set1_epi32(sx), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(int32_t(job.dxx))));
    __m256i y = _mm256_add_epi32(_mm256_set1_epi32(sy), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(int32_t(job.dxy))));
    const __m256i stepX = _mm256_set1_epi32(int32_t(job.dxx * 8));
    const __m256i stepY = _mm256_set1_epi32(int32_t(job.dxy * 8));
    const __m256i pitch = _mm256_set1_epi32(job.srcPitch / 4);
    const __m256i byte = _mm256_set1_epi32(255), one = _mm256_set1_epi32(1), full = _mm256_set1_epi32(256);
    const __m256i low8 = _mm256_set1_epi16(0xFF);
    for (int i = 0; i < count; i += 8, out += 32) {
        const __m256i index =
            _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(y, 16), pitch), _mm256_srai_epi32(x, 16));
        const __m256i p00 = _mm256_i32gather_epi32(src, index, 4);
        const __m256i p10 = _mm256_i32gather_epi32(src + 1, index, 4);
        const __m256i p01 = _mm256_i32gather_epi32(below, index, 4);
        const __m256i p11 = _mm256_i32gather_epi32(below + 1, index, 4);
        const __m256i fx = _mm256_and_si256(_mm256_srai_epi32(x, 8), byte);
        const __m256i fy = _mm256_and_si256(_mm256_srai_epi32(y, 8), byte);
        const __m256i left = _mm256_sub_epi32(byte, fx), top = _mm256_sub_epi32(full, fy);
        const __m256i bottom = _mm256_add_epi32(fy, one);
        __m256i sumLo = _mm256_setzero_si256(), sumHi = _mm256_setzero_si256();
        AddTap(p00, Weight(left, top), sumLo, sumHi);
        AddTap(p10, Weight(fx, top), sumLo, sumHi);
        AddTap(p01, Weight(left, bottom), sumLo, sumHi);
        AddTap(p11, Weight(fx, bottom), sumLo, sumHi);
        // The sum wraps to 8 bits like the plain path's byte store.
        const __m256i packed = _mm256_packus_epi16(_mm256_and_si256(sumLo, low8), _mm256_and_si256(sumHi, low8));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), packed);
        x = _mm256_add_epi32(x, stepX);
        y = _mm256_add_epi32(y, stepY);
    }
}

}  // namespace velmora

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
