// The atlas's shelf packing, the process-wide glyph cache, SetFont's
// failure and character codes.
#include <gtest/gtest.h>

#include "font_test_util.h"
#include "rft_test_writer.h"
#include "support/log_capture.h"
#include "text/freetype_font.h"
#include "text/rendered_font.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// Covers glyph storage from the bottom up: CAtlas packs cells into 512 x 512 surfaces, and
// CFontRenderer puts drawn glyphs there and finds them again by code, font, style and colours. A
// renderer is used in the order SetEncoding, which decides what a character code means, then
// SetFont, then GetGlyph, which hands back an empty cell until a font is set. Counting factories
// and fonts show how often a surface is made or a face opened. SetFont and ApplyFontProperty
// return true on failure, hence the ASSERT_FALSE around calls that must succeed.
struct SAlloc {
    int width, height;
    int x, y;
    bool freshSurface;
};

TEST(AtlasTest, ShelvesFillLeftToRightThenDownWithOnePixelGaps) {
    CCountingSurfaceFactory factory;
    CFontRenderer::CAtlas atlas(factory, 512, 512);
    ASSERT_EQ(factory.made, 1);
    const SAlloc steps[] = {
        {100, 20, 0, 0, false},                           // first shelf
        {100, 30, 101, 0, false},                         // the shelf grows to 30
        {300, 10, 202, 0, false},                         // 202 + 300 = 502 still fits
        {10, 10, 0, 31, false},                           // 503 + 10 passes 512: next shelf, 30 + 1 down
        {512, 5, 0, 42, false},                           // a full-width cell after a shelf of 10
        {13, 27, 0, 48, false},   {20, 470, 0, 0, true},  // 48 + 470 passes 512: a fresh surface at the top
        {20, 20, 21, 0, false},
    };
    // Each step is compared with the surface in use just before it, not with the first one, so the
    // last step, placed at 21, 0 beside the 20 x 470 cell, must stay on the second surface.
    std::shared_ptr<ISurface> previous = atlas.GetSurface();
    for (const SAlloc& s : steps) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
        const auto cell = atlas.Allocate(s.width, s.height);
        ASSERT_FALSE(cell.IsEmpty());
        const bool fresh = cell.GetSurface() != previous;
        if (s.freshSurface) {
            // The fresh-surface step starts at the top left.
            EXPECT_TRUE(fresh);
            EXPECT_EQ(cell.GetRect().GetX(), 0);
            EXPECT_EQ(cell.GetRect().GetY(), 0);
        } else {
            EXPECT_FALSE(fresh);
            EXPECT_EQ(cell.GetRect().GetX(), s.x);
            EXPECT_EQ(cell.GetRect().GetY(), s.y);
        }
        EXPECT_EQ(cell.GetRect().GetWidth(), s.width);
        EXPECT_EQ(cell.GetRect().GetHeight(), s.height);
        previous = cell.GetSurface();
    }
    EXPECT_EQ(factory.made, 2);
}

TEST(AtlasTest, AfterFiveHundredTwelveRowsTheNextCellGoesToAFreshSurface) {
    CCountingSurfaceFactory factory;
    CFontRenderer::CAtlas atlas(factory, 512, 512);
    // Shelves of 24 + 1 rows: the 21st starts at 500 and 500 + 24 > 512.
    std::shared_ptr<ISurface> first = atlas.GetSurface();
    // A width of 400 leaves 111 columns after the gap, too few for a second cell, so each call
    // opens its own shelf.
    for (int shelf = 0; shelf < 20; ++shelf) {
        const auto cell = atlas.Allocate(400, 24);
        ASSERT_EQ(cell.GetSurface(), first);
        ASSERT_EQ(cell.GetRect().GetY(), shelf * 25);
    }
    const auto next = atlas.Allocate(400, 24);
    EXPECT_NE(next.GetSurface(), first);
    EXPECT_EQ(next.GetRect().GetX(), 0);
    EXPECT_EQ(next.GetRect().GetY(), 0);
    EXPECT_EQ(next.GetSurface()->GetPixel(CPoint(511, 511)), 0);
    EXPECT_EQ(factory.made, 2);
}

TEST(AtlasTest, CellsLargerThanTheAtlasAreClippedToIt) {
    CCountingSurfaceFactory factory;
    CFontRenderer::CAtlas atlas(factory, 512, 512);
    // Occupies the first surface, so the clipped 512 x 512 cell below finds no room there and has
    // to take a second one.
    atlas.Allocate(10, 10);
    const auto cell = atlas.Allocate(900, 700);
    EXPECT_EQ(cell.GetRect().GetWidth(), 512);
    EXPECT_EQ(cell.GetRect().GetHeight(), 512);
    EXPECT_EQ(cell.GetRect().GetY(), 0);
    EXPECT_EQ(factory.made, 2);
}

class FontRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(GothicFile().empty());
        m_files.files["gothic.ttf"] = ReadBytes(GothicFile());
        m_loaders.AddLoader(std::make_shared<CPng>());
    }
    // Builds new font objects for each renderer, so a glyph two renderers share cannot come from a
    // common font object. Encoding 2 makes codes Unicode: 0x3042 is あ.
    std::unique_ptr<CFontRenderer> Renderer(ISurfaceFactory& factory) {
        auto renderer = std::make_unique<CFontRenderer>(
            std::vector<std::shared_ptr<CFont>>{std::make_shared<CFreeTypeFont>(m_files),
                                                std::make_shared<CRenderedFont>(m_loaders, m_files)},
            factory);
        renderer->SetEncoding(2);
        return renderer;
    }
    // Declared before m_loaders, which is initialised from it; members are built in declaration
    // order.
    CMemoryFileFactory m_files;
    CGraphicLoaders m_loaders{m_files};
};

TEST_F(FontRendererTest, EachGlyphIsDrawnOncePerFaceSizeStyleAndColours) {
    CCountingSurfaceFactory factory;
    auto a = Renderer(factory);
    auto b = Renderer(factory);
    ASSERT_FALSE(a->SetFont("gothic.ttf", 128, 24, false, false, false, false, false));
    ASSERT_FALSE(b->SetFont("gothic.ttf", 128, 24, false, false, false, false, false));
    const auto first = a->GetGlyph(0x3042, 0xFFFFFF, 0, 0);
    ASSERT_FALSE(first.IsEmpty());
    // Another renderer on the same surfaces gets the very same cell.
    const auto again = b->GetGlyph(0x3042, 0xFFFFFF, 0, 0);
    EXPECT_EQ(again.GetSurface(), first.GetSurface());
    EXPECT_EQ(again.GetRect(), first.GetRect());
    EXPECT_EQ(a->CachedGlyphCount(), 1u);
    // Colours and styles are part of the key; sizes 24 ... 31 share an atlas.
    EXPECT_NE(a->GetGlyph(0x3042, 0xFF0000, 0, 0).GetRect(), first.GetRect());
    a->SetShadow(true);
    EXPECT_NE(a->GetGlyph(0x3042, 0xFFFFFF, 0, 0).GetRect(), first.GetRect());
    ASSERT_FALSE(a->SetFont("gothic.ttf", 128, 31, false, false, false, false, false));
    EXPECT_EQ(a->GetGlyph(0x3042, 0xFFFFFF, 0, 0).GetSurface(), first.GetSurface());
    ASSERT_FALSE(a->SetFont("gothic.ttf", 128, 32, false, false, false, false, false));
    EXPECT_NE(a->GetGlyph(0x3042, 0xFFFFFF, 0, 0).GetSurface(), first.GetSurface());
    // Five keys: white at 24, red at 24, white with shadow at 24, then white at 31 and at 32. The
    // request through b added none. The two surfaces belong to two atlases, one shared by 24 and
    // 31 and one for 32.
    EXPECT_EQ(a->CachedGlyphCount(), 5u);
    EXPECT_EQ(factory.made, 2);
    // A renderer on other surfaces (another renderer's textures) draws its own.
    CCountingSurfaceFactory other;
    auto c = Renderer(other);
    ASSERT_FALSE(c->SetFont("gothic.ttf", 128, 24, false, false, false, false, false));
    EXPECT_NE(c->GetGlyph(0x3042, 0xFFFFFF, 0, 0).GetSurface(), first.GetSurface());
}

TEST_F(FontRendererTest, NoFontCodeZeroAndUndrawableCharactersGiveEmptyCells) {
    CSurfaceFactory factory;
    auto renderer = Renderer(factory);
    EXPECT_TRUE(renderer->GetGlyph('A', 0xFFFFFF, 0, 0).IsEmpty());
    ASSERT_FALSE(renderer->SetFont("gothic.ttf", 128, 24, false, false, false, false, false));
    EXPECT_TRUE(renderer->GetGlyph(0, 0xFFFFFF, 0, 0).IsEmpty());
    // A lone surrogate is no character.
    EXPECT_TRUE(renderer->GetGlyph(0xD800, 0xFFFFFF, 0, 0).IsEmpty());
    EXPECT_FALSE(renderer->GetGlyph('A', 0xFFFFFF, 0, 0).IsEmpty());
}

TEST_F(FontRendererTest, ASetFontNoSourceAcceptsKeepsThePreviousFont) {
    CSurfaceFactory factory;
    CLogCapture log;
    m_files.files["broken.ttf"] = ReadBytes(GothicFile());
    // Keeps the first 2000 bytes, so the file begins like the real font and ends early.
    m_files.files["broken.ttf"].resize(2000);
    m_files.files["noise.ttf"] = Bytes(std::string(5000, 'x'));
    auto renderer = Renderer(factory);
    ASSERT_FALSE(renderer->SetFont("gothic.ttf", 128, 24, false, false, true, false, false));
    const auto font = renderer->GetFont();
    for (const char* face : {"missing.ttf", "broken.ttf", "noise.ttf", ""}) {
        SCOPED_TRACE(face);
        // Size, bold and strikeout differ from the font in place, which is 24 with underline
        // alone; a failed call that stored part of its arguments would show in the size or style
        // below.
        EXPECT_TRUE(renderer->SetFont(face, 128, 20, true, false, false, true, false));
        EXPECT_EQ(renderer->GetFont(), font);
        EXPECT_EQ(renderer->GetFace(), "gothic.ttf");
        EXPECT_EQ(renderer->GetSize(), 24);
        EXPECT_EQ(renderer->GetStyle(), CFontRenderer::kUnderline);
        // The previous face still draws.
        EXPECT_FALSE(renderer->GetGlyph(0x3042, 0xFFFFFF, 0, 0).IsEmpty());
    }
    EXPECT_TRUE(log.Has(1, "font noise.ttf: not a font FreeType can read")) << testing::PrintToString(log.lines);
    // The face is one that opens, so it is the size that gets refused: 0 and 256 are both out of
    // range.
    EXPECT_TRUE(renderer->SetFont("gothic.ttf", 128, 0, false, false, false, false, false));
    EXPECT_TRUE(renderer->SetFont("gothic.ttf", 128, 256, false, false, false, false, false));
}

// The code is that of the first character; what follows is ignored, as in the second case.
// Double-byte encodings join lead and trail: 0x82, 0xA0 give 0x82A0. A lone Shift_JIS lead byte
// comes back as itself, while malformed UTF-8, an empty text and the unknown encoding 7 give 0.
// U+1F600 minus 0x10000 is 0xF600, whose upper ten bits 0x3D added to 0xD800 make 0xD83D.
TEST(FontRendererCodes, CharacterCodesFollowTheEncoding) {
    struct SCase {
        int encoding;
        std::string text;
        int code;
    } const cases[] = {
        {0, "A", 'A'},
        {0, "\x82\xA0x", 0x82A0},  // あ in Shift_JIS
        {0, "\xB1", 0xB1},         // half-width ｱ: one byte
        {0, "\x82", 0x82},         // a lead byte cut off
        {1, "\xA4\xA2", 0xA4A2},   // あ in EUC-JP
        {2, "\xE3\x81\x82", 0x3042},
        {2, "\xF0\x9F\x98\x80", 0xD83D},  // the first UTF-16 unit of U+1F600
        {2, "\xC3\xA9", 0xE9},
        {2, "\xE3\x81", 0},  // cut short
        {2, "\xC0\xAF", 0},  // overlong
        {2, "", 0},
        {7, "A", 0},
    };
    CSurfaceFactory factory;
    // An empty source list will do, because reading a code needs no font.
    CFontRenderer renderer({}, factory);
    for (const auto& c : cases) {
        renderer.SetEncoding(c.encoding);
        EXPECT_EQ(renderer.GetCharCode(c.text), c.code) << c.encoding << " " << testing::PrintToString(c.text);
    }
}

TEST_F(FontRendererTest, AGlyphTallerThanTheAtlasIsClippedToIt) {
    // The file name joins face and size, so SetFont with "huge" at 24 finds huge_24.rft.
    m_files.files["huge_24.rft"] =
        MakeRftBytes('1', false, {{'A', GreyPng(600, 700, [](int x, int y) { return (x + y) & 0xFF; })}});
    CSurfaceFactory factory;
    auto renderer = Renderer(factory);
    ASSERT_FALSE(renderer->SetFont("huge", 128, 24, false, false, true, false, false));
    // Shadow and outline add 3 columns, so the cell would be 603 wide; with the underline they
    // also make these passes draw on the clipped cell.
    renderer->SetShadow(true);
    renderer->SetOutline(true);
    const auto cell = renderer->GetGlyph('A', 0xFFFFFF, 0, 0x808080);
    ASSERT_FALSE(cell.IsEmpty());
    EXPECT_EQ(cell.GetRect().GetWidth(), 512);
    EXPECT_EQ(cell.GetRect().GetHeight(), 512);
}

// Counts the faces it is asked to open.
class CCountingFont : public CFreeTypeFont {
public:
    using CFreeTypeFont::CFreeTypeFont;
    bool Create(std::string_view face, int charset, int size, bool bold, bool italic, bool single) override {
        // Counted before the attempt, so refused faces are counted too.
        ++creates;
        return CFreeTypeFont::Create(face, charset, size, bold, italic, single);
    }
    int creates = 0;
};

TEST_F(FontRendererTest, AFontPropertyReopensTheFontOnlyWhenItChanges) {
    CSurfaceFactory factory;
    auto font = std::make_shared<CCountingFont>(m_files);
    CFontRenderer renderer({font}, factory);
    using namespace font_style;
    ASSERT_FALSE(ApplyFontProperty(renderer, "gothic.ttf", 24, kBold | kUnderline | kShadow));
    EXPECT_EQ(renderer.GetStyle(), CFontRenderer::kBold | CFontRenderer::kUnderline | CFontRenderer::kShadow);
    // Shadow and outline need no new font.
    ASSERT_FALSE(ApplyFontProperty(renderer, "gothic.ttf", 24, kBold | kUnderline | kOutline));
    EXPECT_EQ(renderer.GetStyle(), CFontRenderer::kBold | CFontRenderer::kUnderline | CFontRenderer::kOutline);
    EXPECT_EQ(font->creates, 1);
    // Same face and style but another size: that is enough to open the face again.
    ASSERT_FALSE(ApplyFontProperty(renderer, "gothic.ttf", 20, kBold | kUnderline | kOutline));
    EXPECT_EQ(font->creates, 2);
    // A face no source has: the font stays, the effects follow.
    EXPECT_TRUE(ApplyFontProperty(renderer, "missing.ttf", 20, kItalic | kShadow));
    EXPECT_EQ(renderer.GetFace(), "gothic.ttf");
    // Bold and underline belong to the font that stayed, and the italic asked for went with the
    // one that failed; shadow is set and outline cleared as requested.
    EXPECT_EQ(renderer.GetStyle(), CFontRenderer::kBold | CFontRenderer::kUnderline | CFontRenderer::kShadow);
    // Single asks for 1-bit glyphs, which the outline-file source refuses.
    EXPECT_TRUE(ApplyFontProperty(renderer, "gothic.ttf", 20, kBold | kUnderline | kSingle));
}

}  // namespace
