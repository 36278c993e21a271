// Text lines on a message layer, through the engine binary: the page that
// overflows waits for a click, clears and goes on, and the picture holds the
// glyphs FreeType draws at the places counted by hand.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

// Pixels brighter than half in a rectangle of the picture.
int Lit(CSurface& picture, int left, int top, int width, int height) {
    int lit = 0;
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x) lit += Grey(picture, x, y) > 128;
    return lit;
}

// Message layers in and out of the layer tree come back in their places
// after a load, also one taken out in the middle of its page.
TEST(MessageGame, LayerMovedDuringThePageIsInItsPlaceAfterALoad) {
    const CTempDir work("velmora_message_layered_");
    auto shoot = [&](const std::string& name, CSurface& shot) {
        const auto run =
            RunEngine("message_layered", "-autoclick -frames 20 -screenshot '" + (work.Path() / name).string() + "'",
                      work.Path() / "save", work.Path(), name);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_FALSE(ReadPng((work.Path() / name).string(), shot));
    };
    CSurface first, second;
    shoot("first.png", first);
    ASSERT_TRUE(std::filesystem::exists(work.Path() / "save" / "layered.dat"));
    shoot("second.png", second);
    ASSERT_EQ(first.GetWidth(), second.GetWidth());
    ASSERT_EQ(first.GetHeight(), second.GetHeight());
    for (int y = 0; y < first.GetHeight(); ++y)
        for (int x = 0; x < first.GetWidth(); ++x)
            ASSERT_EQ(uint32_t(first.GetPixel(CPoint(x, y))) & 0xFFFFFF,
                      uint32_t(second.GetPixel(CPoint(x, y))) & 0xFFFFFF)
                << x << "," << y;
    // "m" is under the box; both characters of "n" stand white on it.
    EXPECT_EQ(Lit(first, 10, 10, 20, 20), 0);
    for (int i = 0; i < 2; ++i) EXPECT_GT(Lit(first, 10 + 20 * i, 100, 20, 20), 0) << "character " << i;
}

void Shot(CSurface& shot, const std::string& game, const std::string& options, const CTempDir& work,
          const std::string& name, std::string* vars = nullptr) {
    const auto run = RunEngine(game, options + " -screenshot '" + (work.Path() / name).string() + "'",
                               work.Path() / "save", work.Path(), name);
    EXPECT_EQ(run.status, 0) << run.err;
    if (vars) *vars = run.vars;
    EXPECT_FALSE(ReadPng((work.Path() / name).string(), shot)) << name;
}

// A game of one script in a folder of its own, run until the frames end;
// its system variables stay its own.
SEngineRun RunScript(const CTempDir& work, const std::string& script, const std::string& name) {
    const auto folder = work.Path() / name;
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "system.ini", std::ios::binary) << "[WINDOWS]\nWIDTH=160\nHEIGHT=80\nCHARSET=utf-8\n";
    std::ofstream(folder / "main.iet", std::ios::binary) << script;
    return RunEngineIn(folder, "-autoclick -frames 10 -screenshot '" + (work.Path() / (name + ".png")).string() + "'",
                       folder / "save", work.Path(), name);
}

// A page of one line of three cells of 20 under a ruby line of 10: a ruby
// base that no longer fits waits for the next page whole, with its ruby.
TEST(MessageGame, RubyAtTheEndOfAFullPage) {
    const CTempDir work("velmora_message_ruby_");
    const std::string font =
        "[font face=IPAGothic size=20 rubysize=10 rubyface=IPAGothic left=10 top=10 width=60 height=30]\n";
    struct SCase {
        const char* text;
        bool overflowed;
        // Main cells lit on the last page, from x = 10, and the ruby above
        // the first.
        std::vector<bool> cells;
        bool ruby;
    };
    const SCase cases[] = {
        {"あ[ruby text=かな]漢字[/ruby]", false, {true, true, true}, true},
        {"あい[ruby text=かな]漢字[/ruby]う", true, {true, true, true}, true},
        {"あい[ruby text=かな]漢字[/ruby]", true, {true, true, false}, true},
        // Never fits: dropped, and the text after it is plain text again.
        {"[ruby text=か]漢字四文[/ruby]う", false, {true, false, false}, false},
    };
    int index = 0;
    for (const SCase& c : cases) {
        const std::string name = "case" + std::to_string(index++);
        const auto run = RunScript(work, font + c.text + "\n@\n[stop]\n", name);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(HasVar(run.vars, "s.overflowed", "1"), c.overflowed) << c.text;
        CSurface shot;
        ASSERT_FALSE(ReadPng((work.Path() / (name + ".png")).string(), shot)) << c.text;
        for (size_t i = 0; i < c.cells.size(); ++i)
            EXPECT_EQ(Lit(shot, 10 + 20 * int(i), 20, 20, 20) > 0, c.cells[i]) << c.text << " cell " << i;
        EXPECT_EQ(Lit(shot, 10, 10, 40, 10) > 0, c.ruby) << c.text;
    }
}

// chgmsg pushes the layer it leaves unless stack=0; /chgmsg goes back to
// the last pushed one and, with none, stays.
TEST(MessageGame, ChgmsgStackParameter) {
    const CTempDir work("velmora_message_chgmsg_");
    struct SCase {
        const char* script;
        const char* current;
    };
    const SCase cases[] = {
        {"[chgmsg id=a][chgmsg id=b][/chgmsg]", "a"},
        {"[chgmsg id=a][chgmsg id=b stack=0][/chgmsg]", ""},
        {"[chgmsg id=a][chgmsg id=b stack=1][/chgmsg][/chgmsg]", ""},
        {"[chgmsg id=a stack=0][/chgmsg]", "a"},
        {"[chgmsg id=a stack=0][chgmsg id=b][/chgmsg][/chgmsg]", "a"},
    };
    int index = 0;
    for (const SCase& c : cases) {
        const auto run = RunScript(work, std::string(c.script) + "\n[stop]\n", "case" + std::to_string(index++));
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(HasVar(run.vars, "s.current_message_layer", c.current)) << c.script << "\n" << run.vars;
    }
}

TEST(MessageGame, RevealShowsCharacterNAtItsDelay) {
    const CTempDir work("velmora_message_reveal_");
    // Cells of 20 x 20 from (10, 10); character n appears n x 200 ms after
    // the click wait began.
    struct SCase {
        int frames;
        int shown;
    };
    for (const SCase& c : {SCase{20, 2}, SCase{32, 3}, SCase{60, 4}}) {
        CSurface shot;
        Shot(shot, "message_reveal", "-frames " + std::to_string(c.frames), work, "reveal.png");
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(Lit(shot, 10 + 20 * i, 10, 20, 20) > 0, i < c.shown)
                << "character " << i << " after " << c.frames << " frames";
    }
    // Skipping shows the whole text at once.
    CSurface skipped;
    Shot(skipped, "message_reveal", "-frames 4 " + InputOption("hold_ctrl.txt"), work, "skip.png");
    for (int i = 0; i < 4; ++i) EXPECT_GT(Lit(skipped, 10 + 20 * i, 10, 20, 20), 0) << "character " << i;
}

TEST(MessageGame, ClickedLinkJumpsAndAClickBesideItDoesNot) {
    const CTempDir work("velmora_message_link_");
    std::string vars;
    CSurface shot;
    Shot(shot, "message_link", "-frames 12 " + InputOption("message_link/click.txt"), work, "click.png", &vars);
    EXPECT_TRUE(HasVar(vars, "t.clicked", "1")) << vars;
    Shot(shot, "message_link", "-frames 12 " + InputOption("message_link/miss.txt"), work, "miss.png", &vars);
    EXPECT_FALSE(HasVarNamed(vars, "t.clicked")) << vars;
}

// The pointer rests on the link for eight frames and leaves: the highlight
// still rises to its top and then goes out, and stays out.
TEST(MessageGame, LinkHighlightEndsItsSwingAfterThePointerLeaves) {
    const CTempDir work("velmora_message_leave_");
    struct SCase {
        int frames;
        bool lit;
    };
    for (const SCase& c : {SCase{36, true}, SCase{120, false}}) {
        CSurface shot;
        Shot(shot, "message_link", "-frames " + std::to_string(c.frames) + " " + InputOption("message_link/leave.txt"),
             work, "leave.png");
        // Under the highlight every pixel of the two cells is brighter than
        // the glyphs alone make them.
        int bright = 0;
        for (int y = 10; y < 30; ++y)
            for (int x = 10; x < 50; ++x) bright += Grey(shot, x, y) > 60;
        EXPECT_EQ(bright > 700, c.lit) << c.frames << " frames: " << bright;
    }
}

TEST(MessageGame, TwoMessageLayersShowTheirOwnText) {
    const CTempDir work("velmora_message_two_");
    std::string vars;
    CSurface shot;
    Shot(shot, "message_two", "-frames 5", work, "two.png", &vars);
    EXPECT_TRUE(HasVar(vars, "s.current_message_layer", "")) << vars;
    // "あう" on the first layer, "い" on the second.
    EXPECT_GT(Lit(shot, 10, 10, 20, 20), 0);
    EXPECT_GT(Lit(shot, 30, 10, 20, 20), 0);
    EXPECT_GT(Lit(shot, 10, 100, 20, 20), 0);
    EXPECT_EQ(Lit(shot, 30, 100, 20, 20), 0);
}

TEST(MessageGame, HomingGlyphStandsAfterTheLastCharacter) {
    const CTempDir work("velmora_message_glyph_");
    CSurface shot;
    Shot(shot, "message_glyph", "-frames 5", work, "glyph.png");
    // "あい" from (10, 10): the glyph 2 right of the end, at (52, 10).
    auto at = [&shot](int x, int y) { return uint32_t(shot.GetPixel(CPoint(x, y))) & 0xFFFFFF; };
    EXPECT_EQ(at(52, 10), 0xFF0000u);
    EXPECT_EQ(at(57, 15), 0xFF0000u);
    EXPECT_EQ(at(58, 16), 0u);
    // Not at its own place in the tree.
    EXPECT_EQ(at(3, 1), 0u);
}

}  // namespace
}  // namespace velmora::test
