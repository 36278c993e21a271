// The per-pixel blend rules of the software compositor, one colour byte at a
// time; shared by the scalar path and the tails of the vector kernels.
#pragma once

#include <cstdint>
#include <cstring>

namespace velmora::blend {

// Clamps the top only; the sums passed in are never negative.
inline int Sat(int v) { return v > 255 ? 255 : v; }

// One colour byte; sa is the source alpha byte, full means opacity 255.
template <int Mode, bool WithAlpha, bool Full>
inline int Channel(int d, int s, int sa, int A) {
    // Moves d towards s: d = 100, s = 200, A = 128 without alpha gives 100 + 50 = 150. The shift
    // divides by 256, so even sa = 255 stops short: d = 0, s = 255 gives 254.
    if constexpr (Mode == 0) {
        if constexpr (WithAlpha) {
            if constexpr (Full)
                return d + (((s - d) * sa) >> 8);
            else
                return d + ((((A * (s - d)) >> 8) * sa) >> 8);
        } else {
            return d + ((A * (s - d)) >> 8);
        }
    } else if constexpr (Mode == 1) {
        if constexpr (WithAlpha) {
            if constexpr (Full)
                return Sat(d + s * sa / 256);
            else
                return Sat(d + (((A * s) >> 8) * sa >> 8));
        } else {
            if constexpr (Full)
                return Sat(d + s);
            else
                return Sat(d + ((A * s) >> 8));
        }
    } else if constexpr (Mode == 2) {
        // The factor is 255 minus the weighted darkness of s, as x ^ 255 equals 255 - x for a
        // byte. With s = 55, sa = 128, d = 200: 200 * 128 >> 8 = 100, the factor is 155 and the
        // result 121.
        if constexpr (WithAlpha) {
            if constexpr (Full)
                return d * ((((255 - s) * sa) >> 8) ^ 255) >> 8;
            else
                return d * (((((A * (255 - s)) >> 8) * sa) >> 8) ^ 255) >> 8;
        } else {
            if constexpr (Full)
                return (d * s) >> 8;
            else
                return d * (((A * (255 - s)) >> 8) ^ 255) >> 8;
        }
    } else if constexpr (Mode == 3) {
        // Pixel has already dropped the pixels that match the key.
        if constexpr (Full)
            return s;
        else
            return d + ((A * (s - d)) >> 8);
    } else {
        int t;
        if constexpr (WithAlpha) {
            if constexpr (Full)
                t = s * sa / 256;
            else
                t = ((A * s) >> 8) * sa >> 8;
        } else {
            if constexpr (Full)
                t = s;
            else
                t = (A * s) >> 8;
        }
        // d = t = 100 gives 200 - 39 = 161. The clamp matters at the top: 255 and 255 give 510 -
        // 254 = 256.
        return Sat(d + t - ((t * d) >> 8));
    }
}

template <int Mode, bool WithAlpha, bool Full>
inline void Pixel(uint8_t* d, const uint8_t* s, int A, uint32_t key) {
    if constexpr (Mode == 3) {
        uint32_t v;
        std::memcpy(&v, s, 4);
        // The top byte is masked off on both sides, so a source pixel's alpha does not affect the
        // match.
        if ((v & 0xFFFFFF) == (key & 0xFFFFFF)) return;
    } else if constexpr (Mode == 0 && !WithAlpha && Full) {
        // The one case that also overwrites the destination's alpha byte; the loop below writes
        // three colour bytes.
        std::memcpy(d, s, 4);
        return;
    } else if constexpr (WithAlpha) {
        // Needed for mode 2, where alpha 0 gives a factor of 255 and would turn 200 into 199.
        if (s[3] == 0) return;
    }
    for (int c = 0; c < 3; ++c) d[c] = uint8_t(Channel<Mode, WithAlpha, Full>(d[c], s[c], s[3], A));
}

template <int Mode, bool WithAlpha, bool Full>
inline void Row(uint8_t* dst, const uint8_t* src, int n, int A, uint32_t key) {
    for (int i = 0; i < n; ++i) Pixel<Mode, WithAlpha, Full>(dst + i * 4, src + i * 4, A, key);
}

}  // namespace velmora::blend
