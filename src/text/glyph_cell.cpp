/*
 * Paints a cell in layers: shadow, then outline, then the character, then its lines, each pass
 * writing over or blending with what the earlier ones left. The order therefore decides the
 * result, and since blending reads the alpha already in the cell, the pixels must start out
 * zeroed. With an outline, the character and its lines move one pixel right and down to make room
 * for the rim. Writes are bounds-checked, so whatever sticks out of the cell is cut off.
 */
#include "text/glyph_cell.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace velmora {

namespace {

struct CColor {
    int b, g, r;
};

CColor Split(uint32_t rgb) {
    return {static_cast<int>(rgb & 0xFF), static_cast<int>((rgb >> 8) & 0xFF), static_cast<int>((rgb >> 16) & 0xFF)};
}

// The cell's pixels with every access checked against its size.
class CCell {
public:
    CCell(uint8_t* pixels, int pitch, int width, int height)
        : m_pixels(pixels), m_pitch(pitch), m_width(width), m_height(height) {}

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    uint8_t* At(int x, int y) const {
        if (x < 0 || y < 0 || x >= m_width || y >= m_height) return nullptr;
        return m_pixels + static_cast<ptrdiff_t>(y) * m_pitch + static_cast<ptrdiff_t>(x) * 4;
    }
    void Put(int x, int y, CColor c, int alpha) const {
        if (uint8_t* p = At(x, y)) {
            p[0] = static_cast<uint8_t>(c.b);
            p[1] = static_cast<uint8_t>(c.g);
            p[2] = static_cast<uint8_t>(c.r);
            p[3] = static_cast<uint8_t>(alpha);
        }
    }
    // Rows top ... top + thickness - 1 across the whole cell.
    void Rows(int top, int thickness, CColor c) const {
        // A line that starts above the cell loses its upper rows: top = -1 with thickness 3 fills
        // rows 0 and 1.
        for (int y = std::max(top, 0); y < top + thickness && y < m_height; ++y)
            for (int x = 0; x < m_width; ++x) Put(x, y, c, 255);
    }

private:
    uint8_t* m_pixels;
    int m_pitch;
    int m_width;
    int m_height;
};

// The glyph's pixels: coverage s and, for colour glyphs, their own colour.
class CGlyphPixels {
public:
    explicit CGlyphPixels(const CGlyphBitmap& glyph) : m_glyph(glyph) {}

    bool Empty() const { return !m_glyph.bitmap || m_glyph.width <= 0 || m_glyph.rows <= 0; }
    bool IsColor() const { return m_glyph.bytesPerPixel == 4; }
    // One-bit rows hold eight pixels a byte, leftmost in the high bit: x = 10 tests 0x20 in byte
    // 1. Four-byte pixels use their alpha. Nothing is range-checked, so x and y must lie inside a
    // glyph that is not Empty().
    int Coverage(int x, int y) const {
        const uint8_t* row = m_glyph.bitmap + static_cast<ptrdiff_t>(y) * m_glyph.pitch;
        if (m_glyph.monochrome) return (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
        if (m_glyph.bytesPerPixel == 4) return row[x * 4 + 3];
        return row[x];
    }
    CColor Color(int x, int y) const {
        const uint8_t* p = m_glyph.bitmap + static_cast<ptrdiff_t>(y) * m_glyph.pitch + static_cast<ptrdiff_t>(x) * 4;
        return {p[0], p[1], p[2]};
    }
    // Calls f(x, y, s) for every pixel with coverage.
    template <class F>
    void ForEachCovered(F&& f) const {
        if (Empty()) return;
        for (int y = 0; y < m_glyph.rows; ++y)
            for (int x = 0; x < m_glyph.width; ++x)
                if (int s = Coverage(x, y)) f(x, y, s);
    }

private:
    const CGlyphBitmap& m_glyph;
};

// The glyph's lines (underline, strikeout) as (top, thickness) pairs.
template <class F>
void ForEachLine(const CCellStyle& style, F&& f) {
    if (style.underline) f(style.lines.underlineTop, style.lines.underlineSize);
    if (style.strikeout) f(style.lines.strikeoutTop, style.lines.strikeoutSize);
}

void DrawShadow(const CGlyphBitmap& glyph, const CCellStyle& style, const CCell& cell, bool drawGlyph) {
    const CColor shadow = Split(style.shadowColor);
    // This keeps the shadow one pixel right of and below the finished shape: with an outline the
    // glyph moves by 1 and its rim reaches offset 2, so the shadow needs 3.
    const int offset = style.outline ? 3 : 1;
    if (drawGlyph) {
        CGlyphPixels(glyph).ForEachCovered([&](int x, int y, int s) {
            if (style.single) {
                cell.Put(glyph.left + offset + x, glyph.top + offset + y, shadow, 255);
                return;
            }
            // The colour is stored scaled by its coverage, the form the outline pass and Over()
            // expect of what lies below: channel 200 at s = 128 becomes 100 with alpha 128.
            cell.Put(glyph.left + offset + x, glyph.top + offset + y,
                     {shadow.b * s / 256, shadow.g * s / 256, shadow.r * s / 256}, s);
        });
    }
    ForEachLine(style, [&](int top, int size) { cell.Rows(top + offset, size, shadow); });
}

void DrawOutline(const CGlyphBitmap& glyph, const CCellStyle& style, const CCell& cell, bool drawGlyph) {
    const CColor outline = Split(style.outlineColor);
    const int w = cell.Width();
    const int h = cell.Height();
    // Coverage is collected here and painted once, so a pixel next to several glyph pixels takes
    // the strongest value instead of being blended repeatedly.
    std::vector<uint8_t> mask(static_cast<size_t>(w) * h, 0);
    auto raise = [&](int x, int y, int s) {
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        uint8_t& m = mask[static_cast<size_t>(y) * w + x];
        m = static_cast<uint8_t>(std::max<int>(m, s));
    };
    if (drawGlyph) {
        CGlyphPixels(glyph).ForEachCovered([&](int x, int y, int s) {
            const int cx = glyph.left + 1 + x;
            const int cy = glyph.top + 1 + y;
            // The eight neighbours are raised, not the pixel itself, which the glyph pass paints
            // later. The 1 added in cx and cy lets the left and upper neighbours of a pixel at 0
            // still land in the cell.
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (dx != 0 || dy != 0) raise(cx + dx, cy + dy, s);
        });
    }
    // The line's row and the row two below it frame the line drawn between.
    ForEachLine(style, [&](int top, int size) {
        // With top = 10 and size = 3 this marks rows 10 to 14; the line later covers 11 to 13,
        // which leaves one row of rim above and below.
        for (int i = 0; i < size; ++i)
            for (int x = 0; x < w; ++x) {
                raise(x, top + i, 255);
                raise(x, top + i + 2, 255);
            }
    });
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int m = mask[static_cast<size_t>(y) * w + x];
            if (m == 0) continue;
            if (style.single) {
                cell.Put(x, y, outline, 255);
            } else if (style.shadow) {
                // The mask has the cell's size, so At() cannot give null here. The shadow shows
                // through where the outline is thin: m = 128 over alpha 255 gives 128 + 127 * 255
                // / 256 = 254.
                uint8_t* p = cell.At(x, y);
                const int oldAlpha = p[3];
                cell.Put(x, y,
                         {outline.b * m / 256 + p[0] * (255 - m) / 256, outline.g * m / 256 + p[1] * (255 - m) / 256,
                          outline.r * m / 256 + p[2] * (255 - m) / 256},
                         m + (255 - m) * oldAlpha / 256);
            } else {
                cell.Put(x, y, {outline.b * m / 256, outline.g * m / 256, outline.r * m / 256}, m);
            }
        }
    }
}

// One channel of the glyph over what lies below, turned back from the
// premultiplied sum into the colour at the new alpha.
int Over(int color, int old, int s, int newAlpha) {
    // For color 200, old 100, s = 128 and newAlpha 227 the sum is 100 + 49 = 149, and 149 * 255 /
    // 227 gives 167. The cap keeps the result within a byte; newAlpha must not be 0.
    const int sum = color * s / 256 + old * (255 - s) / 256;
    return std::min(sum * 255 / newAlpha, 255);
}

void DrawGlyph(const CGlyphBitmap& glyph, const CCellStyle& style, const CCell& cell) {
    const CColor color = Split(style.color);
    const int o = style.outline ? 1 : 0;
    const CGlyphPixels pixels(glyph);
    if (pixels.Empty()) return;
    if (style.single) {
        pixels.ForEachCovered([&](int x, int y, int) { cell.Put(glyph.left + o + x, glyph.top + o + y, color, 255); });
        return;
    }
    // With nothing underneath there is no blending: each pixel takes the full colour with its
    // coverage as alpha, and uncovered pixels get the colour too, at alpha 0.
    if (!style.shadow && !style.outline) {
        for (int y = 0; y < glyph.rows; ++y)
            for (int x = 0; x < glyph.width; ++x)
                cell.Put(glyph.left + x, glyph.top + y, pixels.IsColor() ? pixels.Color(x, y) : color,
                         pixels.Coverage(x, y));
        return;
    }
    pixels.ForEachCovered([&](int x, int y, int s) {
        uint8_t* p = cell.At(glyph.left + o + x, glyph.top + o + y);
        if (!p) return;
        const CColor c = pixels.IsColor() ? pixels.Color(x, y) : color;
        // s is at least 1 here, so newAlpha is too and Over() can divide by it. As the division
        // rounds down, 255 is reached for s = 255 alone; s = 128 over alpha 255 gives 254.
        const int newAlpha = s + (255 - s) * p[3] / 256;
        if (newAlpha >= 255) {
            cell.Put(glyph.left + o + x, glyph.top + o + y, c, 255);
        } else if (newAlpha > 0) {
            p[0] = static_cast<uint8_t>(Over(c.b, p[0], s, newAlpha));
            p[1] = static_cast<uint8_t>(Over(c.g, p[1], s, newAlpha));
            p[2] = static_cast<uint8_t>(Over(c.r, p[2], s, newAlpha));
            p[3] = static_cast<uint8_t>(newAlpha);
        }
    });
}

}  // namespace

int CellWidth(const CGlyphBitmap& glyph, const CCellStyle& style) {
    return glyph.advance + (style.shadow ? 1 : 0) + (style.outline ? 2 : 0);
}

int CellHeight(const CGlyphBitmap& glyph, const CCellStyle& style) {
    return glyph.cellHeight + (style.shadow ? 1 : 0) + (style.outline ? 2 : 0);
}

void ComposeGlyphCell(const CGlyphBitmap& glyph, const CCellStyle& style, uint8_t* pixels, int pitch, int width,
                      int height) {
    if (!pixels || width <= 0 || height <= 0) return;
    const CCell cell(pixels, pitch, width, height);
    // A space has nothing to draw but its lines.
    const bool drawGlyph = !style.space;
    if (style.space && !style.underline && !style.strikeout) return;
    if (style.shadow) DrawShadow(glyph, style, cell, drawGlyph);
    if (style.outline) DrawOutline(glyph, style, cell, drawGlyph);
    if (drawGlyph) DrawGlyph(glyph, style, cell);
    const CColor color = Split(style.color);
    const int o = style.outline ? 1 : 0;
    // The lines come last and opaque, so they cross over the glyph; o keeps them between the rim
    // rows that DrawOutline made.
    ForEachLine(style, [&](int top, int size) { cell.Rows(top + o, size, color); });
}

}  // namespace velmora
