// Composition of one glyph cell: the character in its final colours with
// its shadow, outline, underline and strikeout, written into 32-bit pixels
// (blue, green, red, alpha).
#pragma once

#include <cstdint>

#include "text/font.h"

namespace velmora {

struct CCellStyle {
    bool shadow = false;
    bool outline = false;
    bool underline = false;
    bool strikeout = false;
    // 1-bit glyphs: every set bit writes its colour opaque.
    bool single = false;
    // A space draws only its lines.
    bool space = false;
    // 0xRRGGBB.
    uint32_t color = 0xFFFFFF;
    uint32_t shadowColor = 0;
    uint32_t outlineColor = 0;
    CFont::CLineMetrics lines;
};

// The cell a glyph takes: its advance and cell height, one more for a
// shadow, two more for an outline.
int CellWidth(const CGlyphBitmap& glyph, const CCellStyle& style);
int CellHeight(const CGlyphBitmap& glyph, const CCellStyle& style);

// Draws the glyph into a cleared cell of width x height pixels starting at
// pixels (pitch bytes a row); nothing is written outside it.
void ComposeGlyphCell(const CGlyphBitmap& glyph, const CCellStyle& style, uint8_t* pixels, int pitch, int width,
                      int height);

}  // namespace velmora
