// .rft files written by the tests themselves, apart from velmora-font's
// writer: the magic, the table of every code of the format's ranges, then
// the entries; and glyph pictures as PNG.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "graphics/png_loader.h"
#include "graphics/surface.h"

namespace velmora::test {

struct SRftRange {
    int first;
    int last;
};

inline std::vector<SRftRange> RftRangesOf(char digit, bool utf8) {
    const std::vector<SRftRange> sjis = {
        {0x21, 0x7E}, {0xA1, 0xDF}, {0x8140, 0x9FFC}, {0xE040, 0xEAA4}, {0xF040, 0xF9FC}};
    switch (digit) {
    case '0': return {{0x21, 0x7E}, {0xA1, 0xDF}, {0x8141, 0x9FFC}, {0xE040, 0xEAA4}, {0xF040, 0xF9FC}};
    case '1':
    case '2': return sjis;
    default: {
        if (utf8) return {{0, 0}, {0x21, 0x7E}, {0x80, 0xD7FF}, {0xE000, 0xFFFF}};
        std::vector<SRftRange> ranges = {{0, 0}};
        ranges.insert(ranges.end(), sjis.begin(), sjis.end());
        return ranges;
    }
    }
}

inline void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// entries by code; the rft3 header goes in as code 0.
inline std::vector<uint8_t> MakeRftBytes(char digit, bool utf8, const std::map<int, std::vector<uint8_t>>& entries) {
    const auto ranges = RftRangesOf(digit, utf8);
    size_t count = 0;
    for (const auto& r : ranges) count += static_cast<size_t>(r.last - r.first + 1);
    std::vector<uint8_t> out(4 + 8 * count, 0);
    out[0] = 'r';
    out[1] = 'f';
    out[2] = 't';
    out[3] = static_cast<uint8_t>(digit);
    for (const auto& [code, bytes] : entries) {
        size_t index = 0;
        bool found = false;
        for (const auto& r : ranges) {
            if (code >= r.first && code <= r.last) {
                index += static_cast<size_t>(code - r.first);
                found = true;
                break;
            }
            index += static_cast<size_t>(r.last - r.first + 1);
        }
        if (!found) continue;
        Put32(out, 4 + 8 * index, static_cast<uint32_t>(out.size()));
        Put32(out, 8 + 8 * index, static_cast<uint32_t>(bytes.size()));
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

inline std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// A grey PNG of width x height whose pixel (x, y) is value(x, y).
template <class F>
std::vector<uint8_t> GreyPng(int width, int height, F value) {
    CSurface surface;
    std::vector<uint8_t> png;
    if (surface.Init(width, height, PIXEL_BITS_8, 0)) return png;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) surface.GetLine(y)[x] = static_cast<uint8_t>(value(x, y));
    if (CPng::Save(surface, png, 6)) png.clear();
    return png;
}

// An RGBA PNG whose pixel (x, y) is value(x, y) as 0xAARRGGBB.
template <class F>
std::vector<uint8_t> ColorPng(int width, int height, F value) {
    CSurface surface;
    std::vector<uint8_t> png;
    if (surface.Init(width, height, PIXEL_BITS_32, 0)) return png;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t v = value(x, y);
            uint8_t* p = surface.GetLine(y) + 4 * x;
            p[0] = static_cast<uint8_t>(v);
            p[1] = static_cast<uint8_t>(v >> 8);
            p[2] = static_cast<uint8_t>(v >> 16);
            p[3] = static_cast<uint8_t>(v >> 24);
        }
    if (CPng::Save(surface, png, 6)) png.clear();
    return png;
}

}  // namespace velmora::test
