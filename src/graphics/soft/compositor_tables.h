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

// Fills table from Rows::Row<Mode, WithAlpha, Full>, the one layout every
// instruction set shares.
template <class Rows, int Mode = 0>
void FillBlendTable(BlendRowTable& table) {
    table[Mode][0][0] = &Rows::template Row<Mode, false, false>;
    table[Mode][0][1] = &Rows::template Row<Mode, false, true>;
    table[Mode][1][0] = &Rows::template Row<Mode, true, false>;
    table[Mode][1][1] = &Rows::template Row<Mode, true, true>;
    if constexpr (Mode < 4) FillBlendTable<Rows, Mode + 1>(table);
}

}  // namespace velmora
