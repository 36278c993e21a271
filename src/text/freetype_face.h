// One outline face opened with FreeType at one pixel size, and the
// rasterising both the game's font files and the installed fonts go through:
// bounds checked before anything large is made, clipped into the character
// cell, and turned for vertical lines when asked.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "text/font.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;
struct hb_font_t;

namespace velmora {

class CFreeTypeFace {
public:
    // Synthetic styles an installed font may need (fontconfig says which).
    struct CSynthetic {
        bool embolden = false;
        // 16.16 shear of x by y for an oblique face; 0 for none.
        long shear = 0;
    };

    CFreeTypeFace() = default;
    ~CFreeTypeFace();
    CFreeTypeFace(const CFreeTypeFace&) = delete;
    CFreeTypeFace& operator=(const CFreeTypeFace&) = delete;

    // Opens face `index` of font bytes kept alive by the face, or of a file
    // on disk, at a cell height of size pixels. True on failure (the reason
    // goes to error).
    [[nodiscard]] bool OpenMemory(std::shared_ptr<const std::vector<uint8_t>> bytes, int index, int size,
                                  std::string& error);
    [[nodiscard]] bool OpenFile(const std::string& path, int index, int size, std::string& error);
    void SetSynthetic(const CSynthetic& synthetic) { m_synthetic = synthetic; }

    bool IsOpen() const { return m_face != nullptr; }
    int Size() const { return m_size; }
    // Ascender in pixels at this size.
    int Ascent() const { return m_ascent; }
    // Underline and strikeout from the font's tables, tops from the cell top.
    CFont::CLineMetrics LineMetrics() const;
    bool HasChar(uint32_t codePoint) const;
    // Advance in pixels of a character, -1 when the face lacks it.
    int Advance(uint32_t codePoint);

    // Renders a character into out (bitmap kept in buffer). upright: turn
    // the cell a quarter turn counter-clockwise, using the vertical form of
    // the character where the font has one, for lines drawn rotated by 90
    // degrees. monochrome: 1-bit, hinted for it. True on failure.
    [[nodiscard]] bool Render(uint32_t codePoint, bool upright, bool monochrome, CGlyphBitmap& out,
                              std::vector<uint8_t>& buffer);

private:
    bool Open(int size, std::string& error);
    void Close();
    unsigned VerticalGlyph(uint32_t codePoint, unsigned glyph);

    FT_LibraryRec_* m_library = nullptr;
    FT_FaceRec_* m_face = nullptr;
    hb_font_t* m_shaper = nullptr;
    std::shared_ptr<const std::vector<uint8_t>> m_bytes;
    CSynthetic m_synthetic;
    int m_size = 0;
    int m_ascent = 0;
};

// Turns a glyph's cell a quarter turn counter-clockwise in place of out
// (bitmap kept in buffer): the new advance is the old cell height and the
// old advance is centred in a cell of the old cell height.
void TurnCellCounterClockwise(CGlyphBitmap& glyph, std::vector<uint8_t>& buffer);

}  // namespace velmora
