// How an opaque colour lands on the screen over another, as the software
// compositor blends, and the distance between two colours.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace velmora::test {

// d + ((s - d) * a >> 8) per channel: colour s at opacity (or mask, or pixel
// alpha) a over d.
inline uint32_t Mix(uint32_t d, uint32_t s, int a) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int dc = int((d >> shift) & 0xFF), sc = int((s >> shift) & 0xFF);
        out |= uint32_t(dc + (((sc - dc) * a) >> 8)) << shift;
    }
    return out;
}

// The largest difference of the blue, green and red bytes.
inline int ChannelDistance(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int shift = 0; shift < 24; shift += 8)
        worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return worst;
}

}  // namespace velmora::test
