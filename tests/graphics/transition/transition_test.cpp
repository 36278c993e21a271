// Rule tiling, thumbnail scaling and writing.
#include <gtest/gtest.h>

#include <filesystem>

#include "graphics/transition/rule_tile.h"
#include "graphics/transition/surface_scale.h"
#include "graphics/transition/thumbnail.h"
#include "support/png_read.h"

namespace velmora {
namespace {

// Checks rule tiling, bilinear scaling and thumbnail paths and writing against pixels worked out
// by hand. MakeSurface supplies filled surfaces, which the tests then paint row by row through
// GetLine. The thumbnail test runs the whole path: a capture is cut, scaled, written as a PNG
// under a temporary directory and read back. Init, WriteThumbnail and ReadPng return true on
// failure.
std::shared_ptr<CSurface> MakeSurface(int w, int h, PIXEL_BITS bits, uint32_t fill = 0) {
    auto s = std::make_shared<CSurface>();
    EXPECT_FALSE(s->Init(w, h, bits, 0));
    s->Fill(fill);
    return s;
}

// Unsigned, so that colours with the top alpha bit set compare equal to literals such as
// 0xFF336699u.
uint32_t Pixel(ISurface& s, int x, int y) { return uint32_t(s.GetPixel(CPoint(x, y))); }

TEST(RuleTileTest, TilesANarrowRuleIntoStripes) {
    auto source = MakeSurface(1, 3, PIXEL_BITS_8);
    // The rows hold 10, 20 and 30, so a value tells which source row it came from.
    for (int y = 0; y < 3; ++y) source->GetLine(y)[0] = uint8_t(10 * (y + 1));
    auto rule = MakeSurface(5, 7, PIXEL_BITS_8);
    TileRule(*source, *rule);
    // The single column repeats across, and the rows start again after three: row 4 takes source
    // row 4 % 3 = 1, which holds 20.
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(rule->GetLine(y)[x], 10 * (y % 3 + 1)) << x << "," << y;
}

TEST(RuleTileTest, TilingCutsTheLastCopyAtTheRightEdge) {
    auto source = MakeSurface(2, 2, PIXEL_BITS_8);
    source->GetLine(0)[0] = 1, source->GetLine(0)[1] = 2;
    source->GetLine(1)[0] = 3, source->GetLine(1)[1] = 4;
    // The source has no 0xEE, so a pixel that tiling leaves unwritten shows up.
    auto rule = MakeSurface(5, 3, PIXEL_BITS_8, 0xEE);
    TileRule(*source, *rule);
    const uint8_t expected[3][5] = {{1, 2, 1, 2, 1}, {3, 4, 3, 4, 3}, {1, 2, 1, 2, 1}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(rule->GetLine(y)[x], expected[y][x]) << x << "," << y;
}

TEST(ScaleSurfaceTest, EnlargesWithBilinearWeights) {
    auto source = MakeSurface(2, 1, PIXEL_BITS_32);
    // Works on byte 1 of each 4-byte pixel, so one channel shows the weights by itself.
    source->GetLine(0)[0 * 4 + 1] = 0, source->GetLine(0)[1 * 4 + 1] = 255;
    auto target = MakeSurface(3, 1, PIXEL_BITS_32);
    ScaleSurface(*source, CRect::FromSize(0, 0, 2, 1), *target, CRect::FromSize(0, 0, 3, 1));
    // Steps of 2 * 65535 / 3 = 43690: positions 0, 0 + 170/256, 1.
    EXPECT_EQ(target->GetLine(0)[0 * 4 + 1], 0);
    // 255 * 170 = 43350, and shifting right by 8 gives 169.
    EXPECT_EQ(target->GetLine(0)[1 * 4 + 1], (255 * 170) >> 8);
    EXPECT_EQ(target->GetLine(0)[2 * 4 + 1], 255);
}

TEST(ScaleSurfaceTest, LargeReductionsKeepColoursThroughHalvingSteps) {
    struct Case {
        int sw, sh, dw, dh;
    };
    // The cases are a reduction to a quarter, an enlargement, and a strong reduction in width with
    // the height unchanged. A plain colour must come through exactly, since any rounding loss
    // would build up over the steps.
    for (const Case& c : {Case{640, 480, 160, 120}, Case{100, 100, 150, 150}, Case{333, 7, 10, 7}}) {
        auto source = MakeSurface(c.sw, c.sh, PIXEL_BITS_32, 0xFF336699);
        auto target = MakeSurface(c.dw, c.dh, PIXEL_BITS_32);
        ScaleSurface(*source, CRect::FromSize(0, 0, c.sw, c.sh), *target, CRect::FromSize(0, 0, c.dw, c.dh));
        for (int y = 0; y < c.dh; ++y)
            for (int x = 0; x < c.dw; ++x) ASSERT_EQ(Pixel(*target, x, y), 0xFF336699u) << c.sw << "->" << c.dw;
    }
    // Left half black, right half white, reduced to a fifth: each side
    // keeps its colour away from the middle.
    auto source = MakeSurface(200, 2, PIXEL_BITS_32, 0xFF000000);
    // The cast makes x count pixels instead of bytes.
    for (int y = 0; y < 2; ++y)
        for (int x = 100; x < 200; ++x) reinterpret_cast<uint32_t*>(source->GetLine(y))[x] = 0xFFFFFFFF;
    auto target = MakeSurface(40, 1, PIXEL_BITS_32);
    ScaleSurface(*source, CRect::FromSize(0, 0, 200, 2), *target, CRect::FromSize(0, 0, 40, 1));
    // Each target column stands for 5 source columns: column 5 for 25 to 29, deep in the black
    // half, and column 35 for 175 to 179, in the white.
    EXPECT_EQ(Pixel(*target, 5, 0) & 0xFF, 0u);
    EXPECT_EQ(Pixel(*target, 35, 0) & 0xFF, 0xFFu);
}

TEST(ScaleSurfaceTest, EmptyRectanglesDoNothing) {
    auto source = MakeSurface(4, 4, PIXEL_BITS_32, 0xFFFFFFFF);
    auto target = MakeSurface(4, 4, PIXEL_BITS_32, 0x11111111);
    ScaleSurface(*source, CRect::FromSize(0, 0, 0, 4), *target, CRect::FromSize(0, 0, 4, 4));
    // First the source has no width, now the target has no height; the target's fill must survive
    // both.
    ScaleSurface(*source, CRect::FromSize(0, 0, 4, 4), *target, CRect::FromSize(0, 0, 4, 0));
    EXPECT_EQ(Pixel(*target, 0, 0), 0x11111111u);
}

TEST(ThumbnailTest, PathsUnderTheSaveDirectory) {
    EXPECT_EQ(ThumbnailPath("/s", "save/thumb01"), "/s/save/thumb01.png");
    // Backslashes become slashes, and neither the slash after the directory nor an existing .png
    // is doubled.
    EXPECT_EQ(ThumbnailPath("/s/", "save\\thumb01.png"), "/s/save/thumb01.png");
    // The dot belongs to a directory, so the name still counts as having no extension.
    EXPECT_EQ(ThumbnailPath("/s", "a.b/thumb"), "/s/a.b/thumb.png");
    // An empty directory adds no leading slash, and an extension already there is kept.
    EXPECT_EQ(ThumbnailPath("", "t.jpg"), "t.jpg");
}

TEST(ThumbnailTest, WritesTheScaledPictureInsideTheSideAreas) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "velmora_thumbnail_test";
    // Clears what a stopped run may have left. Nothing here creates the directories again, so
    // WriteThumbnail has to make them, save included.
    std::filesystem::remove_all(dir);
    // A 12x8 capture with a 2-pixel red side band around a blue picture.
    auto shot = MakeSurface(12, 8, PIXEL_BITS_24, 0xFFFF0000);
    // Blue fills columns 2 to 9 and rows 2 to 5. The cast fits because 24-bit surfaces use 4 bytes
    // a pixel.
    for (int y = 2; y < 6; ++y)
        for (int x = 2; x < 10; ++x) reinterpret_cast<uint32_t*>(shot->GetLine(y))[x] = 0xFF0000FF;
    const std::string path = ThumbnailPath(dir.string(), "save/thumb01");
    // Side areas of 2 leave 12 - 4 = 8 by 8 - 4 = 4 pixels, which are halved to 4 x 2.
    ASSERT_FALSE(WriteThumbnail(*shot, 2, 2, 4, 2, path));

    CSurface back;
    ASSERT_FALSE(test::ReadPng(path, back));
    ASSERT_EQ(back.GetWidth(), 4);
    ASSERT_EQ(back.GetHeight(), 2);
    // Positions step in units of 1/65535, so the first sample sits 1/256 into
    // the side band: at most a level or two of it shows.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            const uint32_t p = Pixel(back, x, y);
            // Blue is the low byte and red sits in bits 16 to 23, so red seeping in from the band
            // lowers the first and raises the second.
            EXPECT_GE(p & 0xFF, 253u) << x << "," << y;
            EXPECT_LE((p >> 16) & 0xFF, 2u) << x << "," << y;
        }

    CSurface empty;
    // A surface without a buffer must fail before a file is created, which the next check
    // confirms.
    EXPECT_TRUE(WriteThumbnail(empty, 0, 0, 4, 2, ThumbnailPath(dir.string(), "none")));
    EXPECT_FALSE(std::filesystem::exists(dir / "none.png"));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace velmora
