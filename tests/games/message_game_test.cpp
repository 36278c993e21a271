// Text lines on a message layer, through the engine binary: the page that
// overflows waits for a click, clears and goes on, and the picture holds the
// glyphs FreeType draws at the places counted by hand.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "games/engine_run.h"
#include "support/png_read.h"
#include "support/temp_dir.h"
#include "text/font_test_util.h"

namespace velmora::test {
namespace {

// The green level of a pixel (the text is white on black).
int Grey(CSurface& picture, int x, int y) { return int(uint32_t(picture.GetPixel(CPoint(x, y))) >> 8 & 0xFF); }

TEST(MessageGame, OverflowClearsThePageAndTheRestIsDrawnWhereCounted) {
    const CTempDir work("velmora_message_game_");
    const auto run =
        RunEngine("message_page", "-autoclick -frames 20 -screenshot '" + (work.Path() / "shot.png").string() + "'",
                  work.Path() / "save", work.Path(), "run");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(HasVar(run.vars, "s.overflowed", "1")) << run.vars;
    EXPECT_TRUE(HasVar(run.vars, "t.side", "side")) << run.vars;
    EXPECT_TRUE(HasVar(run.vars, "t.back", "")) << run.vars;

    CSurface shot;
    ASSERT_FALSE(ReadPng((work.Path() / "shot.png").string(), shot));
    ASSERT_FALSE(GothicFile().empty());
    // After the click only "おか" is left, on the first line of the new page:
    // cells of 20 x 20 from (10, 10).
    const uint32_t codes[] = {0x304A, 0x304B};
    for (int i = 0; i < 2; ++i) {
        const SRefGlyph glyph = FreeTypeGlyph(GothicFile(), 20, codes[i]);
        ASSERT_GT(glyph.width, 0);
        for (int y = 0; y < glyph.rows; ++y)
            for (int x = 0; x < glyph.width; ++x) {
                const int px = 10 + 20 * i + glyph.left + x, py = 10 + glyph.top + y;
                EXPECT_NEAR(Grey(shot, px, py), glyph.At(x, y), 2) << "char " << i << " at " << px << "," << py;
            }
    }
    // Nothing of the first page is left.
    for (int y = 30; y < 60; ++y)
        for (int x = 0; x < 80; ++x) ASSERT_EQ(Grey(shot, x, y), 0) << x << "," << y;
    // The font lookups of this process are done.
    FcFini();
}

TEST(MessageGame, PageSavedInTheMiddleLooksTheSameAfterALoad) {
    const CTempDir work("velmora_message_save_");
    auto shoot = [&](const std::string& name, CSurface& shot) {
        const auto run =
            RunEngine("message_save", "-autoclick -frames 20 -screenshot '" + (work.Path() / name).string() + "'",
                      work.Path() / "save", work.Path(), name);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_FALSE(ReadPng((work.Path() / name).string(), shot));
    };
    CSurface first, second;
    shoot("first.png", first);
    ASSERT_TRUE(std::filesystem::exists(work.Path() / "save" / "page.dat"));
    shoot("second.png", second);
    ASSERT_EQ(first.GetWidth(), second.GetWidth());
    int lit = 0;
    for (int y = 0; y < first.GetHeight(); ++y)
        for (int x = 0; x < first.GetWidth(); ++x) {
            const uint32_t a = uint32_t(first.GetPixel(CPoint(x, y))) & 0xFFFFFF;
            ASSERT_EQ(a, uint32_t(second.GetPixel(CPoint(x, y))) & 0xFFFFFF) << x << "," << y;
            lit += a != 0;
        }
    // The text, its ruby and the second line are there at all.
    EXPECT_GT(lit, 200);
}

}  // namespace
}  // namespace velmora::test
