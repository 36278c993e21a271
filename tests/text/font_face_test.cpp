// Which source draws a face: a font file of the game data, a pre-rendered
// font, or an installed font chosen by fontconfig for a Windows face name;
// "@" faces in vertical form; the installed families scripts can list.
#include <gtest/gtest.h>

#include <algorithm>

#include "font_test_util.h"
#include "platform/charset.h"
#include "rft_test_writer.h"
#include "script/script_block.h"
#include "script/velmora_variables.h"
#include "text/font_functions.h"
#include "text/font_sources.h"
#include "text/freetype_font.h"
#include "text/installed_fonts.h"
#include "text/rendered_font.h"
#include "text/system_font.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// Asks for faces by name and checks which source answers and what its glyphs look like. The
// fixture puts the installed IPAGothic into an in-memory file set as "gothic.ttf" and builds the
// font sources and a renderer over it. Tests select a face with SetFont or Create, fetch glyphs,
// and compare them with reference glyphs from FreeType or measure their ink. These calls return
// true on failure, hence the many ASSERT_FALSE. The family names expected need the IPA and DejaVu
// fonts on the machine.
class FontFaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // This must come first: the file is read on the next line, and every test with this
        // fixture depends on its bytes.
        ASSERT_FALSE(GothicFile().empty()) << "IPAGothic is not installed (scripts/setup.sh)";
        m_files.files["gothic.ttf"] = ReadBytes(GothicFile());
        m_loaders.AddLoader(std::make_shared<CPng>());
        // The order of this list is the order of preference: font files, pre-rendered fonts,
        // installed fonts. Tests use its indices to name the source they expect.
        m_sources = MakeFontSources(m_files, m_loaders);
        m_renderer = std::make_unique<CFontRenderer>(m_sources, m_surfaces);
        // Under encoding 2 the tests pass face names as UTF-8 and characters as Unicode code
        // points.
        m_renderer->SetEncoding(2);
    }
    CMemoryFileFactory m_files;
    // The loaders are constructed with the file set, so it has to be declared before them.
    CGraphicLoaders m_loaders{m_files};
    CSurfaceFactory m_surfaces;
    std::vector<std::shared_ptr<CFont>> m_sources;
    std::unique_ptr<CFontRenderer> m_renderer;
};

TEST_F(FontFaceTest, TheFirstSourceThatHasTheFaceDrawsIt) {
    // The file name joins the face and the height, so "pre" at 24 finds it. It holds only the
    // letter A, which is why the loop draws that one.
    m_files.files["pre_24.rft"] = MakeRftBytes('1', false, {{'A', GreyPng(9, 24, [](int, int) { return 200; })}});
    // "gothic.ttf_missing" begins like a stored file but is not one, so it must go on to the
    // installed fonts.
    struct SCase {
        const char* face;
        int source;  // 0 font file, 1 pre-rendered, 2 installed
    } const cases[] = {{"gothic.ttf", 0}, {"pre", 1}, {"MS Gothic", 2}, {"gothic.ttf_missing", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.face);
        ASSERT_FALSE(m_renderer->SetFont(c.face, 128, 24, false, false, false, false, false));
        // Compares the object itself, since two sources could draw much the same glyph.
        EXPECT_EQ(m_renderer->GetFont(), m_sources[size_t(c.source)]);
        EXPECT_FALSE(m_renderer->GetGlyph('A', 0xFFFFFF, 0, 0).IsEmpty());
    }
    // 1-bit glyphs only come from the installed fonts.
    ASSERT_FALSE(m_renderer->SetFont("gothic.ttf", 128, 24, false, false, false, false, true));
    EXPECT_EQ(m_renderer->GetFont(), m_sources[2]);
    ASSERT_FALSE(m_renderer->SetFont("pre", 128, 24, false, false, false, false, true));
    EXPECT_EQ(m_renderer->GetFont(), m_sources[2]);
}

TEST_F(FontFaceTest, FontFilesAreReadOncePerName) {
    // The first font has to stay alive while the second is created, as the bytes are shared
    // through it. The heights differ, 24 and 16, so the sharing can't depend on an equal size.
    CFreeTypeFont a(m_files), b(m_files);
    ASSERT_FALSE(a.Create("gothic.ttf", 128, 24, false, false, false));
    m_files.files.erase("gothic.ttf");
    // The bytes of the live font serve the second one.
    EXPECT_FALSE(b.Create("gothic.ttf", 128, 16, false, false, false));
}

TEST_F(FontFaceTest, WindowsFaceNamesResolveToInstalledJapaneseFonts) {
    // Unknown and empty names are no failure; both end at IPAゴシック. The full-width names are tried
    // in both encodings.
    struct SCase {
        const char* face;  // UTF-8
        int encoding;
        const char* family;  // what it resolves to here
    } const cases[] = {
        {"MS Gothic", 2, "IPAゴシック"},
        {"ＭＳ ゴシック", 0, "IPAゴシック"},  // given in Shift_JIS by the script
        {"ＭＳ ゴシック", 2, "IPAゴシック"},
        {"MS Mincho", 2, "IPA明朝"},
        {"ＭＳ Ｐ明朝", 0, "IPA P明朝"},
        {"MS PGothic", 2, "IPA Pゴシック"},
        {"MS UI Gothic", 2, "IPA Pゴシック"},
        {"Meiryo", 2, "IPA Pゴシック"},
        {"IPAMincho", 2, "IPA明朝"},
        {"No Such Face At All", 2, "IPAゴシック"},
        {"", 2, "IPAゴシック"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.face);
        CSystemFont font;
        font.SetEncoding(c.encoding);
        std::string face = c.face;
        // Encoding 0 takes the name as Shift_JIS bytes. The result is dereferenced unchecked, so
        // each name with encoding 0 must be convertible to CP932.
        if (c.encoding == 0) face = *platform::ConvertCharset(face, "UTF-8", "CP932");
        ASSERT_FALSE(font.Create(face, 128, 24, false, false, false));
        // The family is reported in UTF-8, even if the face was given in Shift_JIS.
        EXPECT_EQ(font.GetFamily(), c.family);
        // Japanese text draws.
        font.SetEncoding(2);
        CGlyphBitmap glyph;
        ASSERT_FALSE(font.GetGlyph(0x6F22, glyph));
        // The bitmap of 漢 must cover over 100 pixels, which an empty glyph can't; a full cell at
        // this height would be 24 * 24 = 576.
        EXPECT_GT(glyph.width * glyph.rows, 100);
    }
}

TEST_F(FontFaceTest, CharactersTheChosenFontLacksComeFromAFallback) {
    // DejaVu has no kana; the fallback of the resolution has them.
    CSystemFont font;
    font.SetEncoding(2);
    ASSERT_FALSE(font.Create("DejaVu Sans", 128, 24, false, false, false));
    EXPECT_EQ(font.GetFamily(), "DejaVu Sans");
    CGlyphBitmap glyph;
    ASSERT_FALSE(font.GetGlyph(0x3042, glyph));
    // IPAGothic at the same height is the reference. Equal width and rows show that あ came from
    // there at the requested size, and not as a placeholder of DejaVu.
    const SRefGlyph ref = FreeTypeGlyph(GothicFile(), 24, 0x3042);
    EXPECT_EQ(glyph.width, ref.width);
    EXPECT_EQ(glyph.rows, ref.rows);
}

TEST_F(FontFaceTest, BoldAndItalicInstalledFontsAreMadeWhenTheFontHasNone) {
    // IPA fonts come in one weight and no italic: fontconfig asks for both
    // to be made from the regular outline.
    struct SShape {
        int ink = 0, width = 0, rows = 0;
    };
    auto shape = [](bool bold, bool italic) {
        CSystemFont font;
        font.SetEncoding(2);
        EXPECT_FALSE(font.Create("MS Gothic", 128, 24, bold, italic, false));
        CGlyphBitmap glyph;
        EXPECT_FALSE(font.GetGlyph('I', glyph));
        SShape s{0, glyph.width, glyph.rows};
        for (int y = 0; y < glyph.rows; ++y)
            for (int x = 0; x < glyph.width; ++x) s.ink += glyph.bitmap[y * glyph.pitch + x];
        // The ink is the sum of coverage values, not a count of pixels, so partly covered edges
        // count in proportion. Rows are pitch bytes apart, which may be more than the width.
        return s;
    };
    const SShape regular = shape(false, false);
    const SShape bold = shape(true, false);
    const SShape italic = shape(false, true);
    // Bold must add more than a quarter of the regular ink, so a slight difference in smoothing is
    // not enough.
    EXPECT_GT(bold.ink, regular.ink * 5 / 4);
    // The slanted bar spreads over more columns with much the same ink.
    EXPECT_GE(italic.width, regular.width + 2);
    EXPECT_NEAR(italic.ink, regular.ink, regular.ink / 10);
}

// The cell turned back a quarter turn clockwise: how the glyph looks in the
// rotated line. Coverage only.
std::vector<int> Upright(const CGlyphBitmap& g, int& width, int& height) {
    // The turn swaps the axes: the cell height becomes the width and the advance becomes the
    // height. The glyph has to lie within its cell, as the indices below are not checked.
    width = g.cellHeight;
    height = g.advance;
    std::vector<int> out(size_t(width) * height, 0);
    for (int y = 0; y < g.rows; ++y)
        for (int x = 0; x < g.width; ++x) {
            // Cell (cx, cy) shows upright (width - 1 - cy, cx).
            const int cx = g.left + x, cy = g.top + y;
            // In a 24 by 24 cell, the pixel at (5, 2) lands in column 24 - 1 - 2 = 21 of row 5.
            out[size_t(cx) * width + (width - 1 - cy)] = g.bitmap[y * g.pitch + x];
        }
    return out;
}

// The bounds start out reversed, so the first pixel counted sets all four.
struct SInk {
    double cx = 0, cy = 0;
    int minX = 1 << 20, minY = 1 << 20, maxX = -1, maxY = -1;
};

// Counts pixels of at least half coverage, so faint edges don't widen the bounds, and each counted
// pixel weighs the same in the centre. With none, the centre stays at 0 and the bounds stay
// reversed.
SInk InkOf(const std::vector<int>& pixels, int width) {
    SInk ink;
    double total = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        if (pixels[i] < 128) continue;
        const int x = int(i % size_t(width)), y = int(i / size_t(width));
        ink.cx += x;
        ink.cy += y;
        total += 1;
        ink.minX = std::min(ink.minX, x);
        ink.maxX = std::max(ink.maxX, x);
        ink.minY = std::min(ink.minY, y);
        ink.maxY = std::max(ink.maxY, y);
    }
    if (total > 0) {
        ink.cx /= total;
        ink.cy /= total;
    }
    return ink;
}

TEST_F(FontFaceTest, AtFacesGiveUprightVerticalForms) {
    for (const char* face : {"@MS Gothic", "@gothic.ttf"}) {
        SCOPED_TRACE(face);
        // The game's font file serves "@gothic.ttf" as well.
        auto font = std::make_shared<CFreeTypeFont>(m_files);
        auto installed = std::make_shared<CSystemFont>();
        // The font file source comes first, so it gets "@gothic.ttf", while "@MS Gothic" is no
        // file and passes to the installed fonts. The assertion on the source below confirms this.
        CFontRenderer vertical({font, installed}, m_surfaces);
        vertical.SetEncoding(2);
        ASSERT_FALSE(vertical.SetFont(face, 128, 24, false, false, false, false, false));
        CFont& source = *vertical.GetFont();
        ASSERT_EQ(&source == font.get(), face == std::string("@gothic.ttf"));
        CGlyphBitmap glyph;
        int w = 0, h = 0;

        // 「ー」: a horizontal bar in lines, a vertical one in vertical text.
        ASSERT_FALSE(source.GetGlyph(0x30FC, glyph));
        EXPECT_EQ(glyph.advance, 24);
        EXPECT_EQ(glyph.cellHeight, 24);
        const auto barPixels = Upright(glyph, w, h);
        const SInk bar = InkOf(barPixels, w);
        // The bar has to be more than three times as tall as it is wide, which a horizontal bar
        // can't meet.
        EXPECT_GT(bar.maxY - bar.minY, 3 * (bar.maxX - bar.minX)) << "ー is not vertical";

        // 「、」: bottom left when horizontal, top right in vertical form.
        ASSERT_FALSE(source.GetGlyph(0x3001, glyph));
        const auto commaPixels = Upright(glyph, w, h);
        const SInk comma = InkOf(commaPixels, w);
        EXPECT_GT(comma.cx, w / 2.0);
        EXPECT_LT(comma.cy, h / 2.0);
        // Checks the premise as well: the ordinary comma has its centre left of and below 12, the
        // middle of the 24 pixel cell. The position found above is therefore a real change of
        // form.
        const SRefGlyph flat = FreeTypeGlyph(GothicFile(), 24, 0x3001);
        EXPECT_LT(flat.left + flat.width / 2.0, 12);
        EXPECT_GT(flat.top + flat.rows / 2.0, 12);

        // 漢 has no vertical form: it is the horizontal glyph, turned.
        ASSERT_FALSE(source.GetGlyph(0x6F22, glyph));
        const std::vector<int> upright = Upright(glyph, w, h);
        const SRefGlyph kan = FreeTypeGlyph(GothicFile(), 24, 0x6F22);
        // Places the reference glyph at its left and top in an empty cell. Comparing all pixels,
        // blank ones included, shows that the turn neither shifts nor resamples the glyph.
        std::vector<int> expected(size_t(w) * h, 0);
        for (int y = 0; y < kan.rows; ++y)
            for (int x = 0; x < kan.width; ++x) expected[size_t(kan.top + y) * w + kan.left + x] = kan.At(x, y);
        EXPECT_EQ(upright, expected);

        // Half-width characters stay as they are.
        ASSERT_FALSE(source.GetGlyph('A', glyph));
        // The letter is fetched from the vertical face but compared without turning it; equal
        // metrics show that it was not rotated.
        const SRefGlyph a = FreeTypeGlyph(GothicFile(), 24, 'A');
        EXPECT_EQ(glyph.advance, a.advance);
        EXPECT_EQ(glyph.width, a.width);
        EXPECT_EQ(glyph.rows, a.rows);
        EXPECT_EQ(glyph.left, a.left);
        EXPECT_EQ(glyph.top, a.top);
    }
}

TEST(InstalledFontsTest, EnumerationListsJapaneseOutlineFamiliesOnce) {
    std::vector<std::string> all, fixed, everything;
    // The first two calls differ only in the third flag, which leaves out the proportional IPA
    // Pゴシック. Clearing the first and last flags in the third call lets in DejaVu Sans and the "@"
    // names.
    ASSERT_FALSE(EnumerateFonts(all, true, true, false, true));
    ASSERT_FALSE(EnumerateFonts(fixed, true, true, true, true));
    ASSERT_FALSE(EnumerateFonts(everything, false, true, false, false));
    // Exactly one match is required, so a family listed once for each of its styles or files would
    // fail.
    auto has = [](const std::vector<std::string>& names, const std::string& name) {
        return std::ranges::count(names, name) == 1;
    };
    EXPECT_TRUE(has(all, "IPAゴシック"));
    EXPECT_TRUE(has(all, "IPA Pゴシック"));
    EXPECT_TRUE(has(all, "IPA明朝"));
    EXPECT_FALSE(has(all, "DejaVu Sans"));
    EXPECT_TRUE(has(fixed, "IPAゴシック"));
    EXPECT_FALSE(has(fixed, "IPA Pゴシック"));
    EXPECT_TRUE(has(everything, "DejaVu Sans"));
    EXPECT_TRUE(has(everything, "@IPAゴシック"));
    EXPECT_TRUE(std::ranges::none_of(all, [](const std::string& n) { return n.front() == '@'; }));
}

TEST(InstalledFontsTest, GetFontWritesFamiliesInTheScriptEncoding) {
    // The names are compared as CP932 bytes, the form in which the function writes them for
    // scripts.
    const std::string gothic = *platform::ConvertCharset("IPAゴシック", "UTF-8", "CP932");
    const std::string proportional = *platform::ConvertCharset("IPA Pゴシック", "UTF-8", "CP932");
    // Without parameters the plain names are listed and the "@" ones are not; vertical=1 turns
    // this round. Setting monospace to 1 drops the proportional family, also when combined with
    // vertical.
    struct SCase {
        std::map<std::string, std::string> params;
        std::string present, absent;
    } const cases[] = {
        {{}, gothic, "@" + gothic},
        {{{"monospace", "1"}}, gothic, proportional},
        {{{"monospace", "0"}}, proportional, "@" + gothic},
        {{{"vertical", "1"}}, "@" + gothic, gothic},
        {{{"vertical", "1"}, {"monospace", "1"}}, "@" + gothic, "@" + proportional},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.params));
        // New variables for each case, so no names from a longer earlier list remain.
        CVelmoraVariables vars;
        CScriptBlock block("var");
        block.params = CTagParams::FromMap(c.params);
        block.params.Set("name", "t.f");
        block.params.Set("system", "get_font");
        GetFontFunction(vars, "t.f", block, 0);
        // The result is an array in variables: t.f.size holds the count and t.f.0 up to size - 1
        // the names. The size must be positive, or the check for the absent name would pass on an
        // empty list.
        const int size = vars.GetInt("t.f.size");
        ASSERT_GT(size, 0);
        std::vector<std::string> names;
        for (int i = 0; i < size; ++i) names.push_back(vars.GetString("t.f." + std::to_string(i)));
        EXPECT_EQ(std::ranges::count(names, c.present), 1);
        EXPECT_EQ(std::ranges::count(names, c.absent), 0);
    }
}

}  // namespace
