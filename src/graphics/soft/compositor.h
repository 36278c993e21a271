// Row blending of the software compositor: four-byte source pixels onto
// four-byte destination pixels by layer mode. The vector kernels give exactly
// the per-pixel results of the scalar rules in blend_rules.h.
#pragma once

#include <cstdint>

namespace velmora {

enum class CompositorIsa { Scalar, Sse2, Avx2 };

// Blends n pixels. withAlpha: the source alpha byte counts (PIXEL_BITS_32 or
// masked sources); opacity 0-255; key: low 24 bits compared in colour-key
// mode. Modes outside 0-4 draw nothing.
void BlendRow(uint8_t* dst, const uint8_t* src, int n, int mode, bool withAlpha, int opacity, uint32_t key);

// The instruction set used by BlendRow: the best the processor has unless
// forced lower (tests and benchmarks). Forcing one the processor lacks falls
// back to the best available.
CompositorIsa GetCompositorIsa();
void SetCompositorIsa(CompositorIsa isa);
bool CpuHasAvx2();

}  // namespace velmora
