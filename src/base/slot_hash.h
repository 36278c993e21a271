// The hash of the small look-up caches in front of the engine's tables
// (FNV-1a: cheap on short names, and names differ mostly at their ends).
#pragma once

#include <cstdint>
#include <string_view>

namespace velmora {

inline uint32_t SlotHash(std::string_view text) {
    uint32_t hash = 2166136261u;
    for (const char ch : text) hash = (hash ^ static_cast<unsigned char>(ch)) * 16777619u;
    return hash;
}

}  // namespace velmora
