// The font sources a font renderer asks for the picture of one character:
// outline font files, pre-rendered .rft files and installed fonts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// One character's picture as a font source hands it out. The bitmap belongs
// to the font and stays valid until its next GetGlyph. Sources make sure
// that advance >= left + width and cellHeight >= top + rows.
struct CGlyphBitmap {
    const uint8_t* bitmap = nullptr;
    int advance = 0;
    int cellHeight = 0;
    int left = 0;
    int top = 0;
    int width = 0;
    int rows = 0;
    // 0 no bitmap, 1 coverage (0-255), 4 blue, green, red, alpha.
    int bytesPerPixel = 0;
    int pitch = 0;
    // One bit per pixel, most significant bit first (bytesPerPixel is 1).
    bool monochrome = false;
};

// Largest glyph picture a source accepts, per side; anything larger comes
// from a broken or hostile font and is refused before it is allocated.
inline constexpr int kMaxGlyphSide = 1024;

class CFont {
public:
    CFont() = default;
    virtual ~CFont() = default;
    CFont(const CFont&) = delete;
    CFont& operator=(const CFont&) = delete;

    // charset is a Windows character set number (128 Shift_JIS). True on
    // failure; a failed Create leaves the font as it was.
    [[nodiscard]] virtual bool Create(std::string_view face, int charset, int size, bool bold, bool italic,
                                      bool single) = 0;
    // code: a CP932 or EUC-JP value (lead byte x 256 + trail byte) in
    // encoding modes 0 and 1, a UTF-16 unit in mode 2. True on failure.
    [[nodiscard]] virtual bool GetGlyph(int code, CGlyphBitmap& out) = 0;
    uint8_t GetSize() const { return m_size; }
    int GetStrikeoutSize() const { return m_lines.strikeoutSize; }
    int GetStrikeoutTop() const { return m_lines.strikeoutTop; }
    int GetUnderlineSize() const { return m_lines.underlineSize; }
    int GetUnderlineTop() const { return m_lines.underlineTop; }

    void SetEncoding(int mode) { m_encoding = mode; }
    int GetEncoding() const { return m_encoding; }

    // Line metrics in pixels, tops from the top of the cell.
    struct CLineMetrics {
        int strikeoutSize = 0;
        int strikeoutTop = 0;
        int underlineSize = 0;
        int underlineTop = 0;
    };

protected:
    uint8_t m_size = 0;
    CLineMetrics m_lines;
    int m_encoding = 0;
};

// Whether code is a space that draws nothing: the ASCII space, or the
// full-width space of the encoding mode (0x8140 in Shift_JIS, 0xA1A1 in
// EUC-JP, U+3000 in UTF-16).
bool IsSpaceCode(int code, int encoding);
bool IsFullWidthSpace(int code, int encoding);

// A code of the encoding mode as a Unicode code point; 0 when it does not
// convert. Mode 0 codes go through CP932 and mode 1 codes through EUC-JP,
// single bytes above 0x7F included (half-width katakana).
uint32_t CodeToUnicode(int code, int encoding);

// A Unicode code point (up to U+FFFF) as a code of the encoding mode; 0 when
// the encoding has no such character.
int UnicodeToCode(uint32_t codePoint, int encoding);

// Whether a character takes a full cell in Japanese text (and so stands
// upright in vertical lines): every two-byte character of Shift_JIS and
// EUC-JP but half-width katakana, and the wide Unicode blocks in mode 2.
bool IsFullWidthCode(int code, int encoding);

// Copies a glyph picture (pitch bytes a row) into out so that it lies
// inside its cell: negative left and top become 0 and whatever passes the
// advance or the cell height is cut off. Sets glyph's bitmap and pitch.
void StoreClipped(const uint8_t* bitmap, int pitch, CGlyphBitmap& glyph, std::vector<uint8_t>& out);

}  // namespace velmora
