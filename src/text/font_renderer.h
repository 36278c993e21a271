// Glyph cells for message layers: the current font's picture of a
// character, composed with its effects into a shared 32-bit atlas surface
// and cached, so that a character in one face, size, style and colours is
// drawn once. Atlases come from the renderer's surface factory, one chain
// of 512 x 512 surfaces per size bucket of 8 pixels.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/geometry.h"
#include "graphics/surface.h"
#include "text/font.h"

namespace velmora {

class CFontRenderer {
public:
    // Style bits.
    static constexpr uint8_t kBold = 0x01;
    static constexpr uint8_t kItalic = 0x02;
    static constexpr uint8_t kUnderline = 0x04;
    static constexpr uint8_t kStrikeout = 0x08;
    static constexpr uint8_t kShadow = 0x10;
    static constexpr uint8_t kOutline = 0x20;
    static constexpr uint8_t kSingle = 0x40;
    static constexpr int kAtlasSide = 512;

    // A glyph cell: a rectangle of an atlas surface. An empty cell has no
    // surface.
    class CClippedSurface {
    public:
        CClippedSurface() = default;
        CClippedSurface(std::shared_ptr<ISurface> surface, const CRect& rect)
            : m_surface(std::move(surface)), m_rect(rect) {}
        bool IsEmpty() const { return m_surface == nullptr; }
        const std::shared_ptr<ISurface>& GetSurface() const { return m_surface; }
        const CRect& GetRect() const { return m_rect; }

    private:
        std::shared_ptr<ISurface> m_surface;
        CRect m_rect;
    };

    // Shelf packing with one pixel between cells.
    class CAtlas {
    public:
        CAtlas(ISurfaceFactory& factory, int width, int height);
        // A cell of the current surface; when the shelf is full a new
        // surface takes its place (cells handed out keep the old one alive).
        // Empty when no surface can be made.
        CClippedSurface Allocate(int width, int height);
        const std::shared_ptr<ISurface>& GetSurface() const { return m_surface; }

    private:
        bool NewSurface();

        ISurfaceFactory& m_factory;
        int m_width;
        int m_height;
        std::shared_ptr<ISurface> m_surface;
        int m_x = 0;
        int m_shelfY = 0;
        int m_shelfHeight = 0;
    };

    // sources: the font sources in the order they are tried.
    CFontRenderer(std::vector<std::shared_ptr<CFont>> sources, ISurfaceFactory& factory);
    CFontRenderer(const CFontRenderer&) = delete;
    CFontRenderer& operator=(const CFontRenderer&) = delete;

    // The first source that accepts the face becomes the current font.
    // True on failure: no source accepts it, and the previous font and
    // settings stay.
    [[nodiscard]] bool SetFont(std::string_view face, int charset, int size, bool bold, bool italic, bool underline,
                               bool strikeout, bool single);
    void SetShadow(bool on) { SetStyleBit(kShadow, on); }
    void SetOutline(bool on) { SetStyleBit(kOutline, on); }
    void SetEncoding(int mode);
    int GetEncoding() const { return m_encoding; }
    // The code of the character at the start of text: two bytes (lead x
    // 256 + trail) or one in modes 0 and 1; the first UTF-16 unit of UTF-8
    // text in mode 2; 0 otherwise.
    int GetCharCode(std::string_view text) const;
    // The cell of a character in colours 0xRRGGBB; empty when there is no
    // font, for code 0 and when the font cannot draw the character.
    CClippedSurface GetGlyph(int code, uint32_t color, uint32_t shadowColor, uint32_t outlineColor);

    const std::shared_ptr<CFont>& GetFont() const { return m_font; }
    const std::string& GetFace() const { return m_face; }
    uint8_t GetSize() const { return m_size; }
    uint8_t GetStyle() const { return m_style; }
    bool IsBold() const { return m_style & kBold; }
    bool IsItalic() const { return m_style & kItalic; }
    bool IsUnderline() const { return m_style & kUnderline; }
    bool IsStrikeout() const { return m_style & kStrikeout; }
    bool IsSingle() const { return m_style & kSingle; }

    // Cells and atlases are kept for the process, per surface factory; this
    // many cells are cached for this renderer's factory now.
    size_t CachedGlyphCount() const;

    // The cache of cells and the atlases of one surface factory.
    struct CGlyphStore;

private:
    void SetStyleBit(uint8_t bit, bool on) { m_style = on ? (m_style | bit) : (m_style & ~bit); }

    std::vector<std::shared_ptr<CFont>> m_sources;
    ISurfaceFactory& m_factory;
    std::shared_ptr<CGlyphStore> m_store;
    std::shared_ptr<CFont> m_font;
    int m_encoding = 0;
    std::string m_face;
    uint8_t m_size = 0;
    uint8_t m_style = 0;
};

// The style bits of a message layer's font property, as scripts set them.
namespace font_style {
inline constexpr uint8_t kSingle = 0x01;
inline constexpr uint8_t kShadow = 0x02;
inline constexpr uint8_t kOutline = 0x04;
inline constexpr uint8_t kBold = 0x08;
inline constexpr uint8_t kItalic = 0x10;
inline constexpr uint8_t kUnderline = 0x20;
inline constexpr uint8_t kStrikeout = 0x40;
}  // namespace font_style

// Brings the renderer to a message layer's font settings: SetFont (Shift_JIS
// character set) only when the face, size or a style of the font differs,
// then shadow and outline. True when SetFont fails; the renderer then keeps
// its font, and shadow and outline are still set.
[[nodiscard]] bool ApplyFontProperty(CFontRenderer& renderer, std::string_view face, int size, uint8_t style);

}  // namespace velmora
