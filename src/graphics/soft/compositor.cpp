/*
 * Routes each row blend to a kernel picked by instruction set, mode, alpha use and full opacity.
 * The tables are filled once, on the first call that needs them, and BlendRow then goes through
 * the active one, which SetCompositorIsa can switch.
 */
#include "graphics/soft/compositor.h"

#include "graphics/soft/blend_rules.h"
#include "graphics/soft/compositor_tables.h"

namespace velmora {

namespace {

// The plain rules in the shape the table filler expects.
struct CScalarRows {
    template <int Mode, bool WithAlpha, bool Full>
    static void Row(uint8_t* dst, const uint8_t* src, int n, int opacity, uint32_t key) {
        blend::Row<Mode, WithAlpha, Full>(dst, src, n, opacity, key);
    }
};

struct CDispatch {
    BlendRowTable scalar{};
    BlendRowTable sse2{};
    BlendRowTable avx2{};
    const BlendRowTable* active = nullptr;
    CompositorIsa isa = CompositorIsa::Scalar;
    bool hasAvx2 = false;

    CDispatch() {
        FillScalarKernels(scalar);
        FillSse2Kernels(sse2);
        // Must run before the feature query when that may happen during static initialisation.
        __builtin_cpu_init();
        hasAvx2 = __builtin_cpu_supports("avx2");
        // Without AVX2 this table stays all null, and Select never makes it active.
        if (hasAvx2) FillAvx2Kernels(avx2);
        Select(CompositorIsa::Avx2);
    }
    void Select(CompositorIsa wanted) {
        if (wanted == CompositorIsa::Avx2 && !hasAvx2) wanted = CompositorIsa::Sse2;
        isa = wanted;
        active = wanted == CompositorIsa::Avx2 ? &avx2 : wanted == CompositorIsa::Sse2 ? &sse2 : &scalar;
    }
};

CDispatch& Dispatch() {
    static CDispatch dispatch;
    return dispatch;
}

}  // namespace

void FillScalarKernels(BlendRowTable& table) { FillBlendTable<CScalarRows>(table); }

void BlendRow(uint8_t* dst, const uint8_t* src, int n, int mode, bool withAlpha, int opacity, uint32_t key) {
    if (mode < 0 || mode > 4 || n <= 0) return;
    // The clamp comes before the lookup, so 300 counts as 255 and takes the full-opacity kernel.
    if (opacity < 0) opacity = 0;
    if (opacity > 255) opacity = 255;
    (*Dispatch().active)[mode][withAlpha ? 1 : 0][opacity == 255 ? 1 : 0](dst, src, n, opacity, key);
}

CompositorIsa GetCompositorIsa() { return Dispatch().isa; }
void SetCompositorIsa(CompositorIsa isa) { Dispatch().Select(isa); }
bool CpuHasAvx2() { return Dispatch().hasAvx2; }

}  // namespace velmora
