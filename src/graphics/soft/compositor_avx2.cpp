// Compiled for AVX2 through the target pragma; only called after the
// processor has been asked whether it has AVX2.
#include <cstring>

#include <immintrin.h>

// Included before the target switch: the shared scalar rules must stay
// plain code, they are also linked into the other kernels.
#include "graphics/soft/blend_rules.h"
#include "graphics/soft/compositor_tables.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace velmora {
namespace {

// Unpacking and packing work within each 128-bit half: UnpackLo8 yields pixels 0, 1, 4, 5 and
// UnpackHi8 yields 2, 3, 6, 7. PackUs16 puts them back in order, so the two must be used as a
// pair.
struct CAvx2 {
    using Reg = __m256i;
    static constexpr int kPixels = 8;
    static Reg Zero() { return _mm256_setzero_si256(); }
    static Reg Set16(int16_t v) { return _mm256_set1_epi16(v); }
    static Reg Set32(int32_t v) { return _mm256_set1_epi32(v); }
    // Unaligned access, as a row may start at any address.
    static Reg Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void Store(uint8_t* p, Reg v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    static Reg UnpackLo8(Reg a, Reg b) { return _mm256_unpacklo_epi8(a, b); }
    static Reg UnpackHi8(Reg a, Reg b) { return _mm256_unpackhi_epi8(a, b); }
    // Clamps signed 16-bit lanes to 0-255, so 300 becomes 255; this stands in for Sat of the
    // scalar rules.
    static Reg PackUs16(Reg a, Reg b) { return _mm256_packus_epi16(a, b); }
    static Reg Add16(Reg a, Reg b) { return _mm256_add_epi16(a, b); }
    static Reg Sub16(Reg a, Reg b) { return _mm256_sub_epi16(a, b); }
    static Reg MulLo16(Reg a, Reg b) { return _mm256_mullo_epi16(a, b); }
    // Signed, because s - d may be negative.
    static Reg MulHi16(Reg a, Reg b) { return _mm256_mulhi_epi16(a, b); }
    static Reg Srli16(Reg a, int n) { return _mm256_srli_epi16(a, n); }
    static Reg Slli16(Reg a, int n) { return _mm256_slli_epi16(a, n); }
    static Reg And(Reg a, Reg b) { return _mm256_and_si256(a, b); }
    static Reg Or(Reg a, Reg b) { return _mm256_or_si256(a, b); }
    static Reg Xor(Reg a, Reg b) { return _mm256_xor_si256(a, b); }
    static Reg AddsU8(Reg a, Reg b) { return _mm256_adds_epu8(a, b); }
    static Reg CmpEq32(Reg a, Reg b) { return _mm256_cmpeq_epi32(a, b); }
    // The intrinsic takes the value for clear mask bits first, hence the swapped arguments. It
    // tests the top bit of each mask byte, which suits the all-ones or all-zero lanes of CmpEq32.
    static Reg Select(Reg mask, Reg ifSet, Reg ifClear) { return _mm256_blendv_epi8(ifClear, ifSet, mask); }
    // One bit for each of the 32 bytes, so all set reads as -1 in an int.
    static bool AllSet(Reg v) { return _mm256_movemask_epi8(v) == -1; }
    // Expects pixels widened to 16 bits. Selector 0xFF picks word 3 of each group of four, copying
    // a pixel's alpha to all its lanes.
    static Reg BroadcastAlpha16(Reg v) { return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(v, 0xFF), 0xFF); }
};

#include "graphics/soft/blend_kernels.h"

}  // namespace

void FillAvx2Kernels(BlendRowTable& table) { FillBlendTable<CKernels<CAvx2>>(table); }

}  // namespace velmora

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
