// Kernel tables of the compositor, one per instruction set:
// [mode][with alpha][opacity 255].
#pragma once

#include <cstdint>

namespace velmora {

using BlendRowFn = void (*)(uint8_t* dst, const uint8_t* src, int n, int opacity, uint32_t key);
using BlendRowTable = BlendRowFn[5][2][2];

void FillScalarKernels(BlendRowTable& table);
void FillSse2Kernels(BlendRowTable& table);
void FillAvx2Kernels(BlendRowTable& table);

}  // namespace velmora
