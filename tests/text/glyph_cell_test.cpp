// Glyph cells against pictures painted here from FreeType's own coverage
// bitmap (or the glyph image of a colour .rft), effect by effect.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "font_test_util.h"
#include "rft_test_writer.h"
#include "text/freetype_font.h"
#include "text/rendered_font.h"
#include "text/system_font.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// Draws glyphs through CFontRenderer and compares them pixel by pixel with a second, simpler
// painter kept here. An SSource holds coverage from FreeType or from a colour picture; Paint lays
// it down on a CPainting in the order shadow, outline, glyph, lines; ExpectCell compares the
// result with the cell. The integer divisions and their order are part of the expected result,
// since the comparison allows no tolerance. Underline and strikeout positions are taken from the
// font under test, so their placement in the cell is checked here but not the metrics themselves.
constexpr uint32_t kColor = 0xFF8040;
constexpr uint32_t kShadow = 0x306090;
constexpr uint32_t kOutline = 0x20C040;

struct SEffects {
    bool shadow = false;
    bool outline = false;
    bool underline = false;
    bool strikeout = false;
};

// Tops count from the top of the glyph's own cell, before shadow or outline move it.
struct SLines {
    int underlineTop = 0, underlineSize = 0, strikeoutTop = 0, strikeoutSize = 0;
};

// A picture painted straight from the rules: channels blue, green, red,
// alpha per pixel.
class CPainting {
public:
    // Pixels start as zeros, which is clear black; areas nothing paints must match that in the
    // engine's cell.
    CPainting(int width, int height) : m_width(width), m_height(height), m_px(size_t(width) * height) {}
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }
    std::array<int, 4>& At(int x, int y) { return m_px[size_t(y) * m_width + x]; }
    // Scale is in 256ths: 256 keeps the colour, while passing the coverage as scale too darkens
    // it. Blue 0x90 at coverage 128 becomes 144 * 128 / 256 = 72, and at 255 it becomes 143, so
    // even full coverage changes it by one.
    void Set(int x, int y, uint32_t rgb, int scale, int alpha) {
        if (!Inside(x, y)) return;
        At(x, y) = {int(rgb & 0xFF) * scale / 256, int((rgb >> 8) & 0xFF) * scale / 256,
                    int((rgb >> 16) & 0xFF) * scale / 256, alpha};
    }
    void Opaque(int x, int y, uint32_t rgb) {
        if (Inside(x, y)) At(x, y) = {int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF), 255};
    }
    void Row(int y, uint32_t rgb) {
        for (int x = 0; x < m_width; ++x) Opaque(x, y, rgb);
    }
    std::vector<uint32_t> Words() const {
        std::vector<uint32_t> out;
        for (const auto& p : m_px)
            out.push_back(uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
        return out;
    }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

private:
    int m_width, m_height;
    std::vector<std::array<int, 4>> m_px;
};

// The glyph's source pixels: coverage and, for colour glyphs, colour.
struct SSource {
    int width = 0, rows = 0, left = 0, top = 0, advance = 0, height = 0;
    std::vector<int> coverage;
    std::vector<uint32_t> colors;  // empty for coverage glyphs
    int S(int x, int y) const { return coverage[size_t(y) * width + x]; }
};

SSource FromFreeType(const SRefGlyph& g, int size) {
    SSource s;
    s.width = g.width;
    s.rows = g.rows;
    // A negative bearing is raised to 0, which moves the whole glyph instead of cutting its first
    // columns: left -1 places column 0 of the bitmap at 0, not at -1.
    s.left = std::max(g.left, 0);
    s.top = std::max(g.top, 0);
    s.advance = g.advance;
    s.height = size;
    s.coverage.assign(g.coverage.begin(), g.coverage.end());
    return s;
}

// Paints a cell as the rules say. single: 1-bit glyph rules.
std::vector<uint32_t> Paint(const SSource& g, const SEffects& e, const SLines& lines, bool space, bool single,
                            int& width, int& height) {
    const int o = e.outline ? 1 : 0;
    // Outline needs a pixel on both sides, shadow one more to the right and below: an advance of
    // 24 gives 25 with shadow, 26 with outline, 27 with both.
    width = g.advance + (e.shadow ? 1 : 0) + 2 * o;
    height = g.height + (e.shadow ? 1 : 0) + 2 * o;
    CPainting p(width, height);
    std::vector<std::pair<int, int>> glyphLines;
    if (e.underline) glyphLines.emplace_back(lines.underlineTop, lines.underlineSize);
    if (e.strikeout) glyphLines.emplace_back(lines.strikeoutTop, lines.strikeoutSize);
    const bool glyph = !space;
    // A space without lines still has a cell of full size, with the effects' margins, but nothing
    // in it.
    if (space && glyphLines.empty()) return p.Words();
    if (e.shadow) {
        // With an outline the glyph itself starts at 1, so 3 puts its shadow two pixels off
        // instead of one. The glyph cell's last column, advance - 1, lands on advance + 2, the
        // last one of the widened cell.
        const int d = e.outline ? 3 : 1;
        for (int y = 0; glyph && y < g.rows; ++y)
            for (int x = 0; x < g.width; ++x)
                if (int s = g.S(x, y)) {
                    if (single)
                        p.Opaque(g.left + d + x, g.top + d + y, kShadow);
                    else
                        p.Set(g.left + d + x, g.top + d + y, kShadow, s, s);
                }
        for (auto [top, size] : glyphLines)
            for (int i = 0; i < size; ++i) p.Row(top + d + i, kShadow);
    }
    if (e.outline) {
        // The strongest neighbour wins, so overlaps do not add up. A pixel does not raise its own
        // place: a lone pixel of coverage 200 leaves a ring of eight 200s around a hole, which the
        // glyph pass fills later.
        std::vector<int> mask(size_t(width) * height, 0);
        auto raise = [&](int x, int y, int s) {
            if (p.Inside(x, y)) mask[size_t(y) * width + x] = std::max(mask[size_t(y) * width + x], s);
        };
        for (int y = 0; glyph && y < g.rows; ++y)
            for (int x = 0; x < g.width; ++x)
                if (int s = g.S(x, y))
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            if (dx || dy) raise(g.left + 1 + x + dx, g.top + 1 + y + dy, s);
        // The line itself is painted at top + 1 + i, so these are the rows above and below it. For
        // top 20 and size 2 the line takes rows 21 and 22, and the mask covers 20 to 23.
        for (auto [top, size] : glyphLines)
            for (int i = 0; i < size; ++i)
                for (int x = 0; x < width; ++x) {
                    raise(x, top + i, 255);
                    raise(x, top + i + 2, 255);
                }
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int m = mask[size_t(y) * width + x];
                if (!m) continue;
                if (single) {
                    p.Opaque(x, y, kOutline);
                } else if (e.shadow) {
                    // Outline over shadow: what lies below keeps the share 255 - m. At m = 128
                    // over a shadow alpha of 100, alpha becomes 128 + 127 * 100 / 256 = 177.
                    auto& px = p.At(x, y);
                    const int channels[3] = {int(kOutline & 0xFF), int((kOutline >> 8) & 0xFF), int(kOutline >> 16)};
                    for (int c = 0; c < 3; ++c) px[c] = channels[c] * m / 256 + px[c] * (255 - m) / 256;
                    px[3] = m + (255 - m) * px[3] / 256;
                } else {
                    p.Set(x, y, kOutline, m, m);
                }
            }
    }
    for (int y = 0; glyph && y < g.rows; ++y)
        for (int x = 0; x < g.width; ++x) {
            const int s = g.S(x, y);
            const int cx = g.left + o + x, cy = g.top + o + y;
            const uint32_t rgb = g.colors.empty() ? kColor : (g.colors[size_t(y) * g.width + x] & 0xFFFFFF);
            if (single) {
                if (s) p.Opaque(cx, cy, rgb);
            } else if (!e.shadow && !e.outline) {
                // Colour goes in at full strength and coverage in alpha alone. Pixels of the
                // bitmap with coverage 0 are written too and give 0x00FF8040, unlike the zeros
                // outside the bitmap.
                if (g.colors.empty())
                    p.Set(cx, cy, kColor, 256, s);
                else if (p.Inside(cx, cy))
                    p.At(cx, cy) = {int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int(rgb >> 16), s};
            } else if (s && p.Inside(cx, cy)) {
                auto& px = p.At(cx, cy);
                const int a = s + (255 - s) * px[3] / 256;
                const int channels[3] = {int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int(rgb >> 16)};
                // The sum reaches 255 for s = 255 alone: 254 over a solid pixel gives 254 + 1 *
                // 255 / 256 = 254. Copying the colour here avoids the loss of one that the
                // division by 256 brings.
                if (a == 255) {
                    for (int c = 0; c < 3; ++c) px[c] = channels[c];
                } else if (a > 0) {
                    // Dividing by a turns the scaled sum back into a full-strength colour. Red 255
                    // at s = 100 over a clear pixel gives 99 * 255 / 100 = 252; min keeps the
                    // result within a byte.
                    for (int c = 0; c < 3; ++c)
                        px[c] = std::min((channels[c] * s / 256 + px[c] * (255 - s) / 256) * 255 / a, 255);
                }
                px[3] = a;
            }
        }
    // Painted last and opaque, so lines cover the glyph, in kColor even for a colour glyph.
    for (auto [top, size] : glyphLines)
        for (int i = 0; i < size; ++i) p.Row(top + o + i, kColor);
    return p.Words();
}

class GlyphCellTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(GothicFile().empty()) << "IPAGothic is not installed (scripts/setup.sh)";
        m_files.files["gothic.ttf"] = ReadBytes(GothicFile());
    }
    void SetStyle(CFontRenderer& renderer, const SEffects& e, bool single = false, const char* face = "gothic.ttf") {
        ASSERT_FALSE(renderer.SetFont(face, 128, kSize, false, false, e.underline, e.strikeout, single));
        renderer.SetShadow(e.shadow);
        renderer.SetOutline(e.outline);
    }
    SLines LinesOf(const CFont& font) {
        return {font.GetUnderlineTop(), font.GetUnderlineSize(), font.GetStrikeoutTop(), font.GetStrikeoutSize()};
    }
    void ExpectCell(const CFontRenderer::CClippedSurface& cell, const std::vector<uint32_t>& want, int w, int h) {
        ASSERT_FALSE(cell.IsEmpty());
        ASSERT_EQ(cell.GetRect().GetWidth(), w);
        ASSERT_EQ(cell.GetRect().GetHeight(), h);
        const auto got = CellPixels(cell);
        EXPECT_EQ(got, want) << FirstDifference(got, want, w);
    }

    static constexpr int kSize = 24;
    CMemoryFileFactory m_files;
    CSurfaceFactory m_surfaces;
};

struct SCase {
    const char* label;
    uint32_t code;
    SEffects effects;
};

const SCase kCases[] = {
    {"plain", 0x3042, {}},
    {"shadow", 0x3042, {true, false, false, false}},
    {"outline", 0x3042, {false, true, false, false}},
    {"shadow and outline", 0x3042, {true, true, false, false}},
    {"underline", 0x3042, {false, false, true, false}},
    {"strikeout", 0x3042, {false, false, false, true}},
    {"every effect", 0x6F22, {true, true, true, true}},
    {"descender with outline", 'g', {false, true, true, false}},
    {"space with underline", ' ', {false, false, true, false}},
    {"full-width space with shadow, outline, strikeout", 0x3000, {true, true, false, true}},
};

TEST_F(GlyphCellTest, CellsMatchFreeTypeCoveragePaintedByTheRules) {
    for (const SCase& c : kCases) {
        SCOPED_TRACE(c.label);
        auto font = std::make_shared<CFreeTypeFont>(m_files);
        CFontRenderer renderer({font}, m_surfaces);
        renderer.SetEncoding(2);
        SetStyle(renderer, c.effects);
        const SLines lines = LinesOf(*font);
        // Lines of size 0 would let the underline and strikeout cases pass without a line being
        // painted.
        ASSERT_GT(lines.underlineSize, 0);
        ASSERT_GT(lines.strikeoutSize, 0);
        ASSERT_LT(lines.underlineTop + lines.underlineSize, kSize + 1);
        const SRefGlyph ref = FreeTypeGlyph(GothicFile(), kSize, c.code);
        const bool space = c.code == ' ' || c.code == 0x3000;
        int w = 0, h = 0;
        const auto want = Paint(FromFreeType(ref, kSize), c.effects, lines, space, false, w, h);
        ExpectCell(renderer.GetGlyph(int(c.code), kColor, kShadow, kOutline), want, w, h);
    }
}

TEST_F(GlyphCellTest, ShadowAndOutlineOfAnAdvanceTenGlyphTakeThirteenByTwentySeven) {
    // A glyph image of 10 x 24 in a pre-rendered font: advance 10, cell height 24.
    m_files.files["tiny_24.rft"] =
        MakeRftBytes('1', false, {{'A', GreyPng(10, 24, [](int x, int) { return x * 25; })}});
    CGraphicLoaders loaders(m_files);
    loaders.AddLoader(std::make_shared<CPng>());
    CFontRenderer renderer({std::make_shared<CRenderedFont>(loaders, m_files)}, m_surfaces);
    ASSERT_FALSE(renderer.SetFont("tiny", 128, 24, false, false, false, false, false));
    renderer.SetShadow(true);
    renderer.SetOutline(true);
    const auto cell = renderer.GetGlyph('A', kColor, kShadow, kOutline);
    ASSERT_FALSE(cell.IsEmpty());
    EXPECT_EQ(cell.GetRect().GetWidth(), 13);
    EXPECT_EQ(cell.GetRect().GetHeight(), 27);
}

TEST_F(GlyphCellTest, ColourGlyphsKeepTheirOwnColours) {
    // Every pixel a different colour and alpha, some fully clear.
    auto color = [](int x, int y) -> uint32_t {
        // From x + y = 10 on, the nonzero values pass 255 and the unsigned shift keeps their low
        // eight bits: 16 gives 380, stored as 124.
        const uint32_t alpha = (x + y) % 3 == 0 ? 0 : 60 + 20 * uint32_t(x + y);
        return alpha << 24 | uint32_t(x * 40) << 16 | uint32_t(y * 20) << 8 | 0x33;
    };
    m_files.files["paint_12.rft"] = MakeRftBytes('2', false, {{'A', ColorPng(6, 12, color)}});
    CGraphicLoaders loaders(m_files);
    loaders.AddLoader(std::make_shared<CPng>());
    SSource source;
    source.width = source.advance = 6;
    source.rows = source.height = 12;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 6; ++x) {
            source.coverage.push_back(int(color(x, y) >> 24));
            source.colors.push_back(color(x, y));
        }
    for (const SEffects& e : {SEffects{}, SEffects{true, false, false, false}, SEffects{true, true, false, false}}) {
        SCOPED_TRACE(std::to_string(e.shadow) + std::to_string(e.outline));
        CFontRenderer renderer({std::make_shared<CRenderedFont>(loaders, m_files)}, m_surfaces);
        ASSERT_FALSE(renderer.SetFont("paint", 128, 12, false, false, false, false, false));
        renderer.SetShadow(e.shadow);
        renderer.SetOutline(e.outline);
        int w = 0, h = 0;
        const auto want = Paint(source, e, {}, false, false, w, h);
        ExpectCell(renderer.GetGlyph('A', kColor, kShadow, kOutline), want, w, h);
    }
}

TEST_F(GlyphCellTest, SingleDrawsOneBitGlyphsOfTheInstalledFont) {
    for (const SEffects& e : {SEffects{}, SEffects{true, true, true, false}}) {
        SCOPED_TRACE(e.shadow ? "shadow, outline, underline" : "plain");
        auto font = std::make_shared<CSystemFont>();
        // The outline-file source refuses 1-bit glyphs; the installed font draws them.
        CFontRenderer renderer({std::make_shared<CFreeTypeFont>(m_files), font}, m_surfaces);
        renderer.SetEncoding(2);
        SetStyle(renderer, e, true, "IPAGothic");
        ASSERT_EQ(renderer.GetFont(), font);
        // Guards against a substitute family, whose glyphs could not be expected to match the
        // reference file.
        ASSERT_EQ(font->GetFamily().rfind("IPA", 0), 0u) << font->GetFamily();
        // The 1-bit reference, unpacked to 0 and 255, goes with single = true in Paint, which then
        // paints solid colours without blending.
        const SRefGlyph ref = FreeTypeGlyph(GothicFile(), kSize, 0x6F22, true);
        int w = 0, h = 0;
        const auto want = Paint(FromFreeType(ref, kSize), e, LinesOf(*font), false, true, w, h);
        ExpectCell(renderer.GetGlyph(0x6F22, kColor, kShadow, kOutline), want, w, h);
    }
}

TEST_F(GlyphCellTest, ShiftJisCodesDrawTheSameGlyphAsUnicode) {
    CFontRenderer utf({std::make_shared<CFreeTypeFont>(m_files)}, m_surfaces);
    utf.SetEncoding(2);
    CFontRenderer sjis({std::make_shared<CFreeTypeFont>(m_files)}, m_surfaces);
    sjis.SetEncoding(0);
    ASSERT_FALSE(utf.SetFont("gothic.ttf", 128, kSize, false, false, false, false, false));
    ASSERT_FALSE(sjis.SetFont("gothic.ttf", 128, kSize, false, false, false, false, false));
    // あ, and the half-width katakana ｱ (one byte in Shift_JIS).
    for (auto [sjisCode, unicode] : {std::pair{0x82A0, 0x3042}, std::pair{0xB1, 0xFF71}}) {
        const auto a = CellPixels(sjis.GetGlyph(sjisCode, kColor, 0, 0));
        const auto b = CellPixels(utf.GetGlyph(unicode, kColor, 0, 0));
        // Two empty cells would compare equal, so one must be shown to hold pixels.
        ASSERT_FALSE(a.empty());
        EXPECT_EQ(a, b) << std::hex << sjisCode;
    }
}

}  // namespace
