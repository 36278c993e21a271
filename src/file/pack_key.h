// The key that scrambles pf3 archive indexes. The engine and velmora-pack
// must use the same bytes, so they live here only.
#pragma once

#include <array>
#include <cstdint>

namespace velmora {

inline constexpr std::array<uint8_t, 20> kPackIndexKey = {0x56, 0x3e, 0xa1, 0x07, 0xd4, 0x92, 0x5b, 0xc8, 0x1f, 0x6d,
                                                          0xe3, 0x20, 0x84, 0xb9, 0x4a, 0x71, 0x0c, 0xf5, 0x38, 0xae};

}  // namespace velmora
