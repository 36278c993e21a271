/*
 * Composes glyph cells and caches them in a store that renderers on the same surface factory
 * share. SetFont picks the first source that accepts a face; until it has succeeded once, GetGlyph
 * returns empty cells. GetGlyph packs everything that changes the picture into a key and returns
 * the cached cell on a hit. On a miss it has the current font draw the character, takes room from
 * the atlas of that size bucket, composes the effects there and stores the cell.
 */
#include "text/font_renderer.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "base/encoding.h"
#include "base/utf8.h"
#include "text/glyph_cell.h"

namespace velmora {

// Face, colour, shadow colour, outline colour, (size | style << 8) << 16 |
// code, and the encoding the code is in.
using CGlyphKey = std::tuple<std::string, uint32_t, uint32_t, uint32_t, uint32_t, int>;

struct CFontRenderer::CGlyphStore {
    // Keyed by size / 8, so sizes 16 to 23 share bucket 2.
    std::map<int, std::unique_ptr<CAtlas>> atlases;
    std::map<CGlyphKey, CClippedSurface> cells;
};

namespace {

// The store of each surface factory, alive while a renderer uses it: a
// factory's atlases hold its surfaces, which no other renderer can draw.
std::map<const ISurfaceFactory*, std::weak_ptr<CFontRenderer::CGlyphStore>>& Stores() {
    // Weak pointers: the renderers own the stores, and this map merely finds them.
    static std::map<const ISurfaceFactory*, std::weak_ptr<CFontRenderer::CGlyphStore>> stores;
    return stores;
}

std::shared_ptr<CFontRenderer::CGlyphStore> StoreFor(const ISurfaceFactory& factory) {
    auto& stores = Stores();
    if (auto it = stores.find(&factory); it != stores.end()) {
        if (auto store = it->second.lock()) return store;
    }
    // Dropping dead entries here keeps the map from growing as factories come and go, and clears a
    // dead entry under this same address.
    std::erase_if(stores, [](const auto& entry) { return entry.second.expired(); });
    auto store = std::make_shared<CFontRenderer::CGlyphStore>();
    stores[&factory] = store;
    return store;
}

}  // namespace

CFontRenderer::CAtlas::CAtlas(ISurfaceFactory& factory, int width, int height)
    : m_factory(factory), m_width(width), m_height(height) {
    // A failure is not reported here: the surface stays null and Allocate tries again.
    NewSurface();
}

bool CFontRenderer::CAtlas::NewSurface() {
    // Reset before the surface is made, so that a retry after a failure also starts at the top
    // left corner.
    m_x = m_shelfY = m_shelfHeight = 0;
    auto surface = m_factory.CreateSurface();
    if (!surface || surface->Init(m_width, m_height, PIXEL_BITS_32, 0)) {
        m_surface.reset();
        return true;
    }
    surface->Lock();
    surface->Clear();
    surface->Unlock();
    m_surface = std::move(surface);
    return false;
}

// Cells 25 wide and 24 high in a 512-pixel surface start at x 0, 26, 52 and so on; the 19th ends
// at 493, and the 20th would need 494 + 25 = 519, so it opens a shelf at y = 0 + 24 + 1 = 25.
CFontRenderer::CClippedSurface CFontRenderer::CAtlas::Allocate(int width, int height) {
    // With both sides cut to the surface, a cell fits any new surface, so one call to NewSurface
    // below is enough.
    width = std::clamp(width, 0, m_width);
    height = std::clamp(height, 0, m_height);
    if (m_x + width > m_width) {
        m_x = 0;
        m_shelfY += m_shelfHeight + 1;
        m_shelfHeight = 0;
    }
    // Checked after the wrap and with this cell's own height, since a tall cell may join a shelf
    // begun by lower ones.
    if (m_shelfY + height > m_height || !m_surface) {
        if (NewSurface()) return {};
    }
    m_shelfHeight = std::max(m_shelfHeight, height);
    CClippedSurface cell(m_surface, CRect::FromSize(m_x, m_shelfY, width, height));
    m_x += width + 1;
    return cell;
}

CFontRenderer::CFontRenderer(std::vector<std::shared_ptr<CFont>> sources, ISurfaceFactory& factory)
    : m_sources(std::move(sources)), m_factory(factory), m_store(StoreFor(factory)) {
    // SetFont and SetEncoding call each source without a null check.
    std::erase(m_sources, nullptr);
}

bool CFontRenderer::SetFont(std::string_view face, int charset, int size, bool bold, bool italic, bool underline,
                            bool strikeout, bool single) {
    // The size has to fit the uint8_t member and its eight bits in the cache key.
    if (size <= 0 || size > 255) return true;
    for (const auto& source : m_sources) {
        // Create returns true on failure, so the loop moves on to the next source.
        if (source->Create(face, charset, size, bold, italic, single)) continue;
        m_font = source;
        m_face.assign(face);
        m_size = static_cast<uint8_t>(size);
        // Shadow and outline are drawn by the cell and not by the font, so they survive a change
        // of font.
        const uint8_t kept = m_style & (kShadow | kOutline);
        m_style =
            static_cast<uint8_t>(kept | (bold ? kBold : 0) | (italic ? kItalic : 0) | (underline ? kUnderline : 0) |
                                 (strikeout ? kStrikeout : 0) | (single ? kSingle : 0));
        return false;
    }
    return true;
}

void CFontRenderer::SetEncoding(int mode) {
    m_encoding = mode;
    // Each source gets the mode, not just the current font, because a later SetFont may choose
    // another one.
    for (const auto& source : m_sources) source->SetEncoding(mode);
}

int CFontRenderer::GetCharCode(std::string_view text) const {
    if (text.empty()) return 0;
    const auto first = static_cast<uint8_t>(text[0]);
    switch (m_encoding) {
    case ENCODING_SJIS:
    case ENCODING_EUCJP: {
        int extra = 0;
        // Bytes 0x82 0xA0 in Shift_JIS give 0x82A0. A lead byte at the very end of the text is
        // returned alone.
        if (IsLeadByte(first, m_encoding, extra) && text.size() >= 2)
            return first * 256 + static_cast<uint8_t>(text[1]);
        return first;
    }
    // U+1F600 gives 0xD800 + (0xF600 >> 10) = 0xD83D; the low surrogate is not reported.
    case ENCODING_UTF8: {
        uint32_t codePoint = 0;
        if (DecodeUtf8(text, codePoint) == 0) return 0;
        // Past U+FFFF: the high surrogate comes first.
        if (codePoint >= 0x10000) return static_cast<int>(0xD800 + ((codePoint - 0x10000) >> 10));
        return static_cast<int>(codePoint);
    }
    default: return 0;
    }
}

size_t CFontRenderer::CachedGlyphCount() const { return m_store->cells.size(); }

CFontRenderer::CClippedSurface CFontRenderer::GetGlyph(int code, uint32_t color, uint32_t shadowColor,
                                                       uint32_t outlineColor) {
    // The key keeps the code in its low 16 bits, so a larger code would run into the size.
    if (!m_font || code <= 0 || code > 0xFFFF) return {};
    color &= 0xFFFFFF;
    shadowColor &= 0xFFFFFF;
    outlineColor &= 0xFFFFFF;
    // Size 24 with shadow is 0x1018; with code 0x82A0 the packed number is 0x101882A0.
    const uint32_t sizeAndStyle = static_cast<uint32_t>(m_size) | static_cast<uint32_t>(m_style) << 8;
    CGlyphKey key(m_face, color, shadowColor, outlineColor, sizeAndStyle << 16 | static_cast<uint32_t>(code),
                  m_encoding);
    if (auto it = m_store->cells.find(key); it != m_store->cells.end()) return it->second;

    auto& atlas = m_store->atlases[m_size / 8];
    if (!atlas) atlas = std::make_unique<CAtlas>(m_factory, kAtlasSide, kAtlasSide);

    // The font draws before the atlas gives out room, so a character it cannot draw uses no space.
    // Such a failure is not cached, and the next call asks the font again.
    CGlyphBitmap glyph;
    if (m_font->GetGlyph(code, glyph)) return {};
    CCellStyle style;
    style.shadow = m_style & kShadow;
    style.outline = m_style & kOutline;
    style.underline = m_style & kUnderline;
    style.strikeout = m_style & kStrikeout;
    // The single style holds only if the font really delivered a 1-bit picture.
    style.single = (m_style & kSingle) && glyph.monochrome;
    style.space = IsSpaceCode(code, m_encoding);
    style.color = color;
    style.shadowColor = shadowColor;
    style.outlineColor = outlineColor;
    style.lines = {m_font->GetStrikeoutSize(), m_font->GetStrikeoutTop(), m_font->GetUnderlineSize(),
                   m_font->GetUnderlineTop()};
    // A cell larger than an atlas keeps what fits.
    CClippedSurface cell = atlas->Allocate(CellWidth(glyph, style), CellHeight(glyph, style));
    if (cell.IsEmpty()) return {};
    ISurface& surface = *cell.GetSurface();
    const CRect& rect = cell.GetRect();
    surface.Lock();
    if (uint8_t* line = surface.GetLine(rect.GetTop())) {
        ComposeGlyphCell(glyph, style, line + static_cast<ptrdiff_t>(rect.GetLeft()) * 4, surface.GetPitch(),
                         rect.GetWidth(), rect.GetHeight());
        surface.Update();
    }
    surface.Unlock();
    m_store->cells.emplace(std::move(key), cell);
    return cell;
}

bool ApplyFontProperty(CFontRenderer& renderer, std::string_view face, int size, uint8_t style) {
    using namespace font_style;
    // The script's bits differ from the renderer's: bold is 0x08 here and 0x01 there. The flags
    // therefore pass as booleans.
    const bool bold = style & kBold, italic = style & kItalic, underline = style & kUnderline;
    const bool strikeout = style & kStrikeout, single = style & kSingle;
    bool failed = false;
    // After a failed SetFont the settings still differ, so the next call tries the face again.
    if (!renderer.GetFont() || renderer.GetFace() != face || renderer.GetSize() != size || renderer.IsBold() != bold ||
        renderer.IsItalic() != italic || renderer.IsUnderline() != underline || renderer.IsStrikeout() != strikeout ||
        renderer.IsSingle() != single)
        failed = renderer.SetFont(face, 128, size, bold, italic, underline, strikeout, single);
    renderer.SetShadow(style & kShadow);
    renderer.SetOutline(style & kOutline);
    return failed;
}

}  // namespace velmora
