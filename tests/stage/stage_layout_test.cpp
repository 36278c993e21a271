/*
 * Checks the arithmetic that places a game picture in a window, the tiling of a picture into side
 * bars, and the turning of a grey rule image into a transition mask. The layout cases are a table
 * run through one test, while the surface tests build tiny pictures and compare single pixels. No
 * stage or window is needed.
 */
#include "stage/stage_layout.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// w and h are the window size, gw and gh the game size. The bar fields count just when sideAreas
// is true.
struct SLayoutCase {
    const char* name;
    int w, h, gw, gh;
    bool sideCut;
    SStageLayout::Fit fit;
    float scale, sideX, sideY;
    bool sideAreas;
    int barW, barH, secondX, secondY;
    float inputScale;
};

// For widerWindow the smaller of 1280/800 and 600/600 gives scale 1, a margin of (1280 - 800) / 2
// = 240 and a second bar at 240 + 800 = 1040. With sideCut the larger ratio, 1.6, wins: the
// picture is 960 high and starts at (600 - 960) / 2 = -180. An odd margin of 0.5 gives a bar 1
// wide.
const SLayoutCase kLayouts[] = {
    {"exactFit", 800, 600, 800, 600, false, SStageLayout::EXACT, 1, 0, 0, false, 0, 0, 0, 0, 1},
    {"widerWindow", 1280, 600, 800, 600, false, SStageLayout::HEIGHT, 1, 240, 0, true, 240, 600, 1040, 0,
     600.0f / 600.0f},
    {"sideCut", 1280, 600, 800, 600, true, SStageLayout::WIDTH, 1.6f, 0, -180, false, 0, 0, 0, 0, 800.0f / 1280.0f},
    {"twiceTheSize", 1600, 1200, 800, 600, false, SStageLayout::BOTH, 2, 0, 0, false, 0, 0, 0, 0, 0.5f},
    {"tallerWindow", 1000, 1000, 800, 600, false, SStageLayout::WIDTH, 1.25f, 0, 125, true, 1000, 125, 0, 875, 0.8f},
    {"oddMargin", 801, 600, 800, 600, false, SStageLayout::HEIGHT, 1, 0.5f, 0, true, 1, 600, 800, 0, 1},
    {"tallerWithSideCut", 1000, 1000, 800, 600, true, SStageLayout::HEIGHT, 1000.0f / 600.0f,
     (1000.0f - 800.0f * 1000.0f / 600.0f) / 2.0f, 0, false, 0, 0, 0, 0, 0.6f},
    {"noGameSize", 800, 600, 0, 0, false, SStageLayout::EXACT, 1, 0, 0, false, 0, 0, 0, 0, 1},
};

class StageLayoutTest : public ::testing::TestWithParam<SLayoutCase> {};

TEST_P(StageLayoutTest, FitsGameIntoWindow) {
    const SLayoutCase& c = GetParam();
    const SStageLayout l = ComputeStageLayout(c.w, c.h, c.gw, c.gh, c.sideCut);
    EXPECT_EQ(l.fit, c.fit);
    EXPECT_FLOAT_EQ(l.scale, c.scale);
    EXPECT_FLOAT_EQ(l.sideX, c.sideX);
    EXPECT_FLOAT_EQ(l.sideY, c.sideY);
    EXPECT_EQ(l.sideAreas, c.sideAreas);
    if (c.sideAreas) {
        EXPECT_EQ(l.barWidth, c.barW);
        EXPECT_EQ(l.barHeight, c.barH);
        EXPECT_EQ(l.secondBarX, c.secondX);
        EXPECT_EQ(l.secondBarY, c.secondY);
    }
    EXPECT_FLOAT_EQ(l.inputScale, c.inputScale);
    // A game point lands at side + scale * point.
    float x = 0, y = 0;
    l.screen.TransformPoint(100, 50, x, y);
    EXPECT_NEAR(x, c.sideX + c.scale * 100, 1e-3);
    EXPECT_NEAR(y, c.sideY + c.scale * 50, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Cases, StageLayoutTest, ::testing::ValuesIn(kLayouts),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(TileSidePictureTest, RepeatsRowsAndCopiesFromTheLeft) {
    CSurface picture, bar;
    ASSERT_FALSE(picture.Init(3, 2, PIXEL_BITS_32, 0));
    // Each pixel stores its own row in the second byte and its column in the lowest, so a wrong
    // source pixel shows which one was taken.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) reinterpret_cast<uint32_t*>(picture.GetLine(y))[x] = 0xFF000000u | (y << 8) | x;
    // 7x5 is no multiple of 3x2, so the last tiles are cut: bar pixel (6, 4) comes from picture
    // pixel (0, 0).
    ASSERT_FALSE(bar.Init(7, 5, PIXEL_BITS_24, 0));
    bar.Clear();
    TileSidePicture(picture, bar);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(uint32_t(bar.GetPixel(CPoint(x, y))), 0xFF000000u | ((y % 2) << 8) | (x % 3)) << x << "," << y;
}

TEST(TileSidePictureTest, WidensGreyPictures) {
    CSurface picture, bar;
    ASSERT_FALSE(picture.Init(2, 1, PIXEL_BITS_8, 0));
    picture.GetLine(0)[0] = 0x40;
    picture.GetLine(0)[1] = 0x90;
    ASSERT_FALSE(bar.Init(3, 2, PIXEL_BITS_24, 0));
    TileSidePicture(picture, bar);
    // Grey 0x40 is spread to three channels with full alpha. Row 1 repeats the single picture row,
    // and column 2 wraps to column 0.
    EXPECT_EQ(uint32_t(bar.GetPixel(CPoint(0, 1))), 0xFF404040u);
    EXPECT_EQ(uint32_t(bar.GetPixel(CPoint(1, 0))), 0xFF909090u);
    EXPECT_EQ(uint32_t(bar.GetPixel(CPoint(2, 0))), 0xFF404040u);
}

TEST(RuleMaskTest, RampBetweenThresholdEdges) {
    CSurface rule, mask;
    ASSERT_FALSE(rule.Init(5, 1, PIXEL_BITS_8, 0));
    const uint8_t values[5] = {0, 90, 100, 110, 200};
    for (int i = 0; i < 5; ++i) rule.GetLine(0)[i] = values[i];
    ASSERT_FALSE(mask.Init(5, 1, PIXEL_BITS_8, 0));
    // Value 100 gives (110 - 100) * 12.8 = 128. Value 90 would give 256 and is held at 255; values
    // from 110 up give 0.
    ComputeRuleMask(rule, mask, 100, 10);  // lo 90, hi 110, scale 12.8
    EXPECT_EQ(mask.GetLine(0)[0], 255);
    EXPECT_EQ(mask.GetLine(0)[1], 255);
    EXPECT_EQ(mask.GetLine(0)[2], 128);
    EXPECT_EQ(mask.GetLine(0)[3], 0);
    EXPECT_EQ(mask.GetLine(0)[4], 0);
}

TEST(RuleMaskTest, ZeroVagueGivesHardEdgeInAlphaByte) {
    CSurface rule, mask;
    ASSERT_FALSE(rule.Init(3, 1, PIXEL_BITS_8, 0));
    rule.GetLine(0)[0] = 49;
    rule.GetLine(0)[1] = 50;
    rule.GetLine(0)[2] = 51;
    ASSERT_FALSE(mask.Init(3, 1, PIXEL_BITS_32, 0));
    // A 32-bit mask takes the result in its top byte alone; the fill value shows that the lower
    // three stay. A rule value equal to the threshold, 50, still counts as covered.
    mask.Fill(0x00123456);
    ComputeRuleMask(rule, mask, 50, 0);
    EXPECT_EQ(uint32_t(mask.GetPixel(CPoint(0, 0))), 0xFF123456u);
    EXPECT_EQ(uint32_t(mask.GetPixel(CPoint(1, 0))), 0xFF123456u);
    EXPECT_EQ(uint32_t(mask.GetPixel(CPoint(2, 0))), 0x00123456u);
}

}  // namespace
}  // namespace velmora
