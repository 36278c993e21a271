// The backlog through the engine binary: which pages `rp` writes, the page
// view opened over the story and stepped with the keys (its pictures against
// the pages as the story first showed them), a voice link played again
// (read back through -audiodump), the bound of 100 pages, and a full
// backlog saved and loaded in a new run.
#include <gtest/gtest.h>

#include <string>

#include "games/copied_game.h"
#include "support/sound_files.h"

namespace velmora::test {
namespace {

int Green(CSurface& picture, int x, int y) { return int(uint32_t(picture.GetPixel(CPoint(x, y))) >> 8 & 0xFF); }

// Pixels of a rectangle brighter than half.
int Lit(CSurface& picture, int left, int top, int width, int height) {
    int lit = 0;
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x) lit += Green(picture, x, y) > 128;
    return lit;
}

// The rectangle of `shot` at (0, top) shows what `reference` shows at
// (0, referenceTop), pixel for pixel.
void ExpectSameRows(CSurface& shot, int top, CSurface& reference, int referenceTop, int height) {
    ASSERT_EQ(shot.GetWidth(), reference.GetWidth());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < shot.GetWidth(); ++x)
            ASSERT_EQ(uint32_t(shot.GetPixel(CPoint(x, top + y))) & 0xFFFFFF,
                      uint32_t(reference.GetPixel(CPoint(x, referenceTop + y))) & 0xFFFFFF)
                << x << "," << y;
}

TEST(BacklogGame, RpWritesThePagesItShouldWithTheirBlocks) {
    CCopiedGame game("velmora_backlog_write_");
    game.Copy("backlog_write");
    CSurface shot;
    const SEngineRun run = game.Run(10, shot, "-autoclick");
    const std::string& v = run.vars;
    // いち and よん are written; に (rp backlog=0), さん (writebacklog 0) and
    // the page of a line feed alone are not.
    EXPECT_TRUE(HasVar(v, "t.size", "4")) << v;
    EXPECT_TRUE(HasVar(v, "t.count", "4")) << v;
    EXPECT_TRUE(HasVar(v, "t.p0.0", "print,data,いち")) << v;
    EXPECT_TRUE(HasVar(v, "t.p0.size", "1")) << v;
    EXPECT_TRUE(HasVar(v, "t.p1.0", "print,data,よん")) << v;
    // Without its fonts the page keeps only its text, with the annotation.
    EXPECT_TRUE(HasVar(v, "t.p2.0", "print,annotation,note,data,ご")) << v;
    EXPECT_TRUE(HasVar(v, "t.p2.size", "1")) << v;
    EXPECT_TRUE(HasVar(v, "t.note", "note")) << v;
    // With its fonts: the two properties in force as it began, then its
    // blocks.
    EXPECT_TRUE(HasVar(v, "t.p3.size", "4")) << v;
    EXPECT_TRUE(HasVar(v, "t.p3.2", "font,color,0x00ff00")) << v;
    EXPECT_TRUE(HasVar(v, "t.p3.3", "print,data,ろく")) << v;
    EXPECT_NE(v.find("\"t.p3.1\": \"font,left,10,top,10,"), std::string::npos) << v;
    EXPECT_FALSE(HasVarNamed(v, "t.none.size")) << v;
    EXPECT_FALSE(HasVarNamed(v, "t.minus.size")) << v;
    EXPECT_TRUE(HasVar(v, "t.min", "-1")) << v;
}

// The story shows its pages at y 10, the backlog at y 120.
TEST(BacklogGame, PageViewStepsBackAndForwardShowingThePagesAsRead) {
    CCopiedGame game("velmora_backlog_page_");
    game.Copy("backlog_page");
    const std::string read = "-input '" + game.File("read.txt").string() + "'";
    CSurface second, third;
    game.Run(8, second, read);
    game.Run(13, third, read);
    ASSERT_GT(Lit(second, 0, 10, 320, 100), 0);
    ASSERT_EQ(Lit(second, 0, 110, 320, 130), 0);

    auto input = [&](const char* name) { return "-input '" + game.File(name).string() + "'"; };
    CSurface shot;
    // Opened on the newest page, with its down-in effect half-way at first.
    game.Run(32, shot, input("open.txt"));
    const int halfWay = Lit(shot, 0, 120, 320, 100);
    game.Run(50, shot, input("open.txt"));
    ExpectSameRows(shot, 120, third, 10, 100);
    EXPECT_LT(halfWay, Lit(shot, 0, 120, 320, 100));
    // One step back, then forward again.
    game.Run(80, shot, input("back.txt"));
    ExpectSameRows(shot, 120, second, 10, 100);
    const SEngineRun forward = game.Run(120, shot, input("back_forward.txt"));
    ExpectSameRows(shot, 120, third, 10, 100);
    EXPECT_FALSE(HasVarNamed(forward.vars, "t.closed")) << forward.vars;
}

TEST(BacklogGame, StepForwardFromTheNewestPageClosesTheBacklog) {
    CCopiedGame game("velmora_backlog_close_");
    game.Copy("backlog_page");
    CSurface shot;
    const SEngineRun run = game.Run(100, shot, "-input '" + game.File("past_newest.txt").string() + "'");
    EXPECT_TRUE(HasVar(run.vars, "t.closed", "1")) << run.vars;
    EXPECT_EQ(Lit(shot, 0, 110, 320, 130), 0);
    // The story's own page is still there.
    EXPECT_GT(Lit(shot, 0, 10, 320, 40), 0);
}

class BacklogVoice : public ::testing::Test {
protected:
    static constexpr int kRate = 48000;
    static constexpr double kTone = 500;

    BacklogVoice() {
        m_game.Copy("backlog_voice");
        m_game.WriteFile("short.wav", Wave16(Sine(kRate / 2, kRate, 2, kTone, 16000), kRate, 2));
    }
    // The 500 Hz level of the left channel in the 10 ms from a frame on.
    static double LevelAt(const SDump& dump, int frame) {
        const size_t from = size_t(frame) * kRate / 60;
        if (from + kRate / 100 > dump.Frames()) return -1;
        return ToneLevel(dump.samples, 2, 0, from, kRate / 100, kTone, kRate);
    }
    SDump Play(const char* input, CSurface& shot) {
        const auto wav = m_game.Work() / (std::string(input) + ".wav");
        m_game.Run(160, shot, "-input '" + m_game.File(input).string() + "' -audiodump '" + wav.string() + "'");
        SDump dump;
        EXPECT_TRUE(ReadDump(wav, dump));
        return dump;
    }

    CCopiedGame m_game{"velmora_backlog_voice_"};
};

TEST_F(BacklogVoice, ClickedVoiceLinkPlaysTheVoiceAgain) {
    CSurface shot;
    const SDump clicked = Play("click.txt", shot);
    const SDump opened = Play("open.txt", shot);
    // The voice of the story, then silence until the link is clicked.
    EXPECT_GT(LevelAt(clicked, 2), 1000);
    EXPECT_LT(LevelAt(clicked, 100), 50);
    EXPECT_GT(LevelAt(clicked, 125), 1000);
    EXPECT_GT(LevelAt(clicked, 140), 1000);
    // Opening the backlog alone plays nothing.
    EXPECT_LT(LevelAt(opened, 125), 50);
}

TEST_F(BacklogVoice, PageNamingMissingFontAndVoiceShowsItsText) {
    CSurface read, shot;
    m_game.Run(8, read, "-input '" + m_game.File("read.txt").string() + "'");
    m_game.Run(90, shot, "-input '" + m_game.File("missing.txt").string() + "'");
    ASSERT_GT(Lit(read, 0, 10, 320, 30), 0);
    ExpectSameRows(shot, 0, read, 0, shot.GetHeight());
}

// Five pages of 100 with margins 10, 5, 10 (545 in all) on a screen of 240.
TEST(BacklogGame, ScrollViewIsClampedAtBothEndsAndBuildsOnlyVisiblePages) {
    CCopiedGame game("velmora_backlog_scroll_");
    game.Copy("backlog_scroll");
    game.WritePng("black.png", 320, 240, 0);
    CSurface first, shot;
    game.Run(3, first);
    const SEngineRun run = game.Run(40, shot, "-autoclick");
    const std::string& v = run.vars;
    EXPECT_TRUE(HasVar(v, "t.scroll", "-305")) << v;
    EXPECT_TRUE(HasVar(v, "t.offset2", "220")) << v;
    // Bound: the newest page at the bottom, pages 2 to 4 in view.
    EXPECT_TRUE(HasVar(v, "t.y1.top", "-305")) << v;
    EXPECT_TRUE(HasVar(v, "t.min1", "2")) << v;
    EXPECT_TRUE(HasVar(v, "t.max1", "4")) << v;
    // Moved far up and far down: held at the ends.
    EXPECT_TRUE(HasVar(v, "t.y2.top", "-305")) << v;
    EXPECT_TRUE(HasVar(v, "t.min2", "2")) << v;
    EXPECT_TRUE(HasVar(v, "t.max2", "4")) << v;
    EXPECT_TRUE(HasVar(v, "t.y3.top", "0")) << v;
    EXPECT_TRUE(HasVar(v, "t.min3", "0")) << v;
    EXPECT_TRUE(HasVar(v, "t.max3", "2")) << v;
    // At the top the first page stands where the story showed it.
    ASSERT_GT(Lit(first, 0, 10, 320, 100), 0);
    ExpectSameRows(shot, 10, first, 10, 100);
    EXPECT_GT(Lit(shot, 0, 115, 320, 100), 0);
    EXPECT_GT(Lit(shot, 0, 220, 320, 20), 0);
}

TEST(BacklogGame, HundredAndFirstPageDropsTheOldestAndAFullBacklogLoads) {
    CCopiedGame game("velmora_backlog_full_");
    game.Copy("backlog_full");
    const std::string options = "-autoclick -input '" + game.File("open.txt").string() + "'";
    CSurface saved, loaded;
    const SEngineRun first = game.Run(340, saved, options, "save");
    const SEngineRun second = game.Run(340, loaded, options, "save");
    for (const SEngineRun* run : {&first, &second}) {
        EXPECT_TRUE(HasVar(run->vars, "t.size", "100")) << run->vars;
        EXPECT_TRUE(HasVar(run->vars, "t.first.0", "print,data,2")) << run->vars;
        EXPECT_TRUE(HasVar(run->vars, "t.last.0", "print,data,101")) << run->vars;
    }
    // Only the second run went through the load.
    EXPECT_TRUE(HasVarNamed(first.vars, "t.i")) << first.vars;
    EXPECT_FALSE(HasVarNamed(second.vars, "t.i")) << second.vars;
    // Both show the newest page in the backlog.
    EXPECT_GT(Lit(saved, 0, 120, 320, 100), 0);
    ExpectSameRows(loaded, 0, saved, 0, saved.GetHeight());
}

}  // namespace
}  // namespace velmora::test
