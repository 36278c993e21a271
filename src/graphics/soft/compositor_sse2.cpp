/*
 * Builds the SSE2 row kernels, four pixels per step, by giving the CKernels template a traits
 * struct of thin intrinsic wrappers. The template is included inside the unnamed namespace, so
 * this copy stays private to the unit, and FillSse2Kernels hands its row functions out through the
 * table. Pixels left over at the end of a row go through the scalar rules.
 */
#include <cstring>

#include <emmintrin.h>

#include "graphics/soft/blend_rules.h"
#include "graphics/soft/compositor_tables.h"

namespace velmora {
namespace {

struct CSse2 {
    using Reg = __m128i;
    static constexpr int kPixels = 4;
    static Reg Zero() { return _mm_setzero_si128(); }
    static Reg Set16(int16_t v) { return _mm_set1_epi16(v); }
    static Reg Set32(int32_t v) { return _mm_set1_epi32(v); }
    static Reg Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void Store(uint8_t* p, Reg v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static Reg UnpackLo8(Reg a, Reg b) { return _mm_unpacklo_epi8(a, b); }
    static Reg UnpackHi8(Reg a, Reg b) { return _mm_unpackhi_epi8(a, b); }
    // Clamps to 0-255, which the adding and screening modes rely on: a sum of 256 must become 255,
    // not 0.
    static Reg PackUs16(Reg a, Reg b) { return _mm_packus_epi16(a, b); }
    static Reg Add16(Reg a, Reg b) { return _mm_add_epi16(a, b); }
    static Reg Sub16(Reg a, Reg b) { return _mm_sub_epi16(a, b); }
    static Reg MulLo16(Reg a, Reg b) { return _mm_mullo_epi16(a, b); }
    static Reg MulHi16(Reg a, Reg b) { return _mm_mulhi_epi16(a, b); }
    static Reg Srli16(Reg a, int n) { return _mm_srli_epi16(a, n); }
    static Reg Slli16(Reg a, int n) { return _mm_slli_epi16(a, n); }
    static Reg And(Reg a, Reg b) { return _mm_and_si128(a, b); }
    static Reg Or(Reg a, Reg b) { return _mm_or_si128(a, b); }
    static Reg Xor(Reg a, Reg b) { return _mm_xor_si128(a, b); }
    static Reg AddsU8(Reg a, Reg b) { return _mm_adds_epu8(a, b); }
    static Reg CmpEq32(Reg a, Reg b) { return _mm_cmpeq_epi32(a, b); }
    // SSE2 has no byte blend instruction, so the choice is made bit by bit; the mask must be all
    // ones or all zeros in each pixel.
    static Reg Select(Reg mask, Reg ifSet, Reg ifClear) {
        return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, ifClear));
    }
    // Sixteen bytes give sixteen mask bits, so all set is 0xFFFF here, not -1.
    static bool AllSet(Reg v) { return _mm_movemask_epi8(v) == 0xFFFF; }
    static Reg BroadcastAlpha16(Reg v) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xFF), 0xFF); }
};

#include "graphics/soft/blend_kernels.h"

}  // namespace

void FillSse2Kernels(BlendRowTable& table) { FillBlendTable<CKernels<CSse2>>(table); }

}  // namespace velmora
