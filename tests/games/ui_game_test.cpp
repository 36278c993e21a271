// Widgets in whole games on the real engine binary, headless: sliders
// dragged with scripted mouse input, their variables and their pictures,
// and a slider brought back by a load. The pictures are made here.
#include <gtest/gtest.h>

#include <filesystem>

#include "games/copied_game.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 256, kHeight = 80;
constexpr uint32_t kTrack = 0x808080, kThumb = 0xFF0000, kVTrack = 0x0000FF, kVThumb = 0x00FF00;

uint32_t At(CSurface& s, int x, int y) { return uint32_t(s.GetPixel(CPoint(x, y))) & 0xFFFFFF; }

bool Inside(int x, int y, int left, int top, int w, int h) {
    return x >= left && x < left + w && y >= top && y < top + h;
}

class UIGameTest : public ::testing::Test {
protected:
    // A copy of tests/games/name with the slider pictures.
    void Game(const std::string& name) {
        m_copy.Copy(name);
        m_copy.WritePng("track.png", 200, 10, kTrack);
        m_copy.WritePng("thumb.png", 20, 10, kThumb);
        m_copy.WritePng("vtrack.png", 10, 70, kVTrack);
        m_copy.WritePng("vthumb.png", 10, 10, kVThumb);
    }
    // Runs the game; its last frame goes to shot.
    test::SEngineRun Run(int frames, CSurface& shot, const std::string& options = "",
                         const std::string& save = std::string()) {
        test::SEngineRun run = m_copy.Run(frames, shot, options, save);
        EXPECT_EQ(shot.GetWidth(), kWidth);
        EXPECT_EQ(shot.GetHeight(), kHeight);
        return run;
    }
    // The horizontal slider with its thumb at thumbX, the vertical one (when
    // vThumbY >= 0) with its thumb at vThumbY, nothing else.
    static void ExpectSliders(CSurface& shot, int thumbX, int vThumbY, const std::string& what) {
        int bad = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                uint32_t expected = 0;
                if (Inside(x, y, 20, 10, 200, 10)) expected = kTrack;
                if (Inside(x, y, thumbX, 10, 20, 10)) expected = kThumb;
                if (vThumbY >= 0 && Inside(x, y, 230, 5, 10, 70)) expected = kVTrack;
                if (vThumbY >= 0 && Inside(x, y, 230, vThumbY, 10, 10)) expected = kVThumb;
                if (At(shot, x, y) != expected && ++bad <= 5)
                    ADD_FAILURE() << what << " at " << x << "," << y << std::hex << ": " << At(shot, x, y)
                                  << " expected " << expected;
            }
        EXPECT_EQ(bad, 0) << what;
    }

    test::CCopiedGame m_copy{"velmora_ui_game_"};
};

TEST_F(UIGameTest, DraggedSlidersWriteTheirVariables) {
    Game("ui_slider");
    struct SCase {
        const char* input;
        const char *vol, *v;
        int thumbX, vThumbY;
    };
    // Track 200 and thumb 20: travel 180 for 0-100. Vertical track 70 and
    // thumb 10: travel 60 for 10-20.
    for (const SCase& c : {SCase{"", "50", "12", 20 + 90, 5 + 12}, SCase{"ui_slider_right.txt", "100", "15", 200, 35},
                           SCase{"ui_slider_left.txt", "0", "20", 20, 65}}) {
        CSurface shot;
        const std::string options = *c.input ? test::InputOption(c.input) : std::string();
        const test::SEngineRun run = Run(20, shot, options);
        EXPECT_TRUE(test::HasVar(run.vars, "f.vol", c.vol)) << c.input << "\n" << run.vars;
        EXPECT_TRUE(test::HasVar(run.vars, "f.v", c.v)) << c.input << "\n" << run.vars;
        ExpectSliders(shot, c.thumbX, c.vThumbY, *c.input ? c.input : "no input");
    }
}

TEST_F(UIGameTest, ALoadBringsTheSliderBackAtItsVariable) {
    Game("ui_slider_save");
    CSurface shot;
    Run(5, shot, "", "shared");
    ASSERT_TRUE(fs::exists(m_copy.Work() / "shared" / "slider.dat"));
    // 25 of 0-100 is 45 pixels along; the slider taken away stays away.
    Run(5, shot, "", "shared");
    ExpectSliders(shot, 65, -1, "after the load");
    const test::SEngineRun run = Run(10, shot, test::InputOption("ui_slider_after_load.txt"), "shared");
    EXPECT_TRUE(test::HasVar(run.vars, "f.vol", "100")) << run.vars;
    ExpectSliders(shot, 200, -1, "dragged after the load");
}

// The typed-text games: a copy of the folder, and runs reading back the
// variables and the last frame.
class UITextGameTest : public UIGameTest {
protected:
    test::SEngineRun RunWith(const std::string& game, const std::string& input, int frames, CSurface& shot) {
        m_copy.Copy(game);
        return m_copy.Run(frames, shot, input.empty() ? std::string() : test::InputOption(input));
    }
};

TEST_F(UITextGameTest, TheFieldKeepsWhatIsTypedAndEnterLetsTheScriptGoOn) {
    CSurface shot;
    test::SEngineRun run = RunWith("ui_field", "ui_field_typing.txt", 80, shot);
    EXPECT_TRUE(test::HasVar(run.vars, "f.name", "abXYd")) << run.vars;
    EXPECT_TRUE(test::HasVar(run.vars, "f.after", "1")) << run.vars;

    run = RunWith("ui_field", "ui_field_early.txt", 20, shot);
    EXPECT_TRUE(test::HasVar(run.vars, "f.name", "abc")) << run.vars;
    EXPECT_FALSE(test::HasVarNamed(run.vars, "f.after")) << "Enter in the first second does not finish";
    // The box: a dark border, white inside, black game picture around it.
    EXPECT_EQ(At(shot, 10, 10), 0x404040u);
    EXPECT_EQ(At(shot, 129, 33), 0x404040u);
    EXPECT_EQ(At(shot, 11, 11), 0xFFFFFFu);
    EXPECT_EQ(At(shot, 127, 31), 0xFFFFFFu);
    EXPECT_EQ(At(shot, 9, 9), 0u);
    EXPECT_EQ(At(shot, 130, 34), 0u);
    // Some of the text is drawn in the box.
    int dark = 0;
    for (int y = 12; y < 32; ++y)
        for (int x = 12; x < 60; ++x) dark += At(shot, x, y) != 0xFFFFFFu;
    EXPECT_GT(dark, 10);
}

TEST_F(UITextGameTest, TheImeTypesIntoTheMessageLayer) {
    CSurface shot;
    test::SEngineRun run = RunWith("ui_ime", "", 10, shot);
    EXPECT_FALSE(test::HasVarNamed(run.vars, "f.after")) << "waiting for Enter";
    int lit = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) lit += At(shot, x, y) != 0;
    EXPECT_GT(lit, 10) << "the default text and the caret are drawn";

    run = RunWith("ui_ime", "ui_ime_typing.txt", 20, shot);
    EXPECT_TRUE(test::HasVar(run.vars, "f.typed", "abde\xE3\x81\x8B")) << run.vars;
    EXPECT_TRUE(test::HasVar(run.vars, "f.after", "1")) << run.vars;
}

TEST_F(UITextGameTest, TheDialogAnswersOkOrCancel) {
    struct SCase {
        const char* input;
        const char *ok, *text;
    };
    for (const SCase& c : {SCase{"ui_dialog_ok.txt", "1", "\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86"},
                           SCase{"ui_dialog_escape.txt", "0", "a"}, SCase{"ui_dialog_cancel.txt", "0", ""}}) {
        CSurface shot;
        const test::SEngineRun run = RunWith("ui_dialog", c.input, 60, shot);
        EXPECT_TRUE(test::HasVar(run.vars, "f.ok", c.ok)) << c.input << "\n" << run.vars;
        EXPECT_TRUE(test::HasVar(run.vars, "f.text", c.text)) << c.input << "\n" << run.vars;
        EXPECT_TRUE(test::HasVar(run.vars, "f.after", "1")) << c.input;
        EXPECT_EQ(At(shot, 9, 31), 0u) << c.input << ": the dialog is gone";
    }
}

TEST_F(UITextGameTest, TheDialogIsACentredPanelAboveTheGame) {
    CSurface shot;
    const test::SEngineRun run = RunWith("ui_dialog", "", 10, shot);
    EXPECT_FALSE(test::HasVarNamed(run.vars, "f.after")) << "the script waits for the answer";
    // 240 x 80 client area under a 20-pixel caption, centred in 256 x 160;
    // OK and Cancel of 100 x 30 at y 90, the field at (18, 60).
    struct SPixel {
        int x, y;
        uint32_t colour;
        const char* what;
    };
    for (const SPixel& p :
         {SPixel{7, 29, 0x203050, "frame"}, SPixel{248, 130, 0x203050, "frame"}, SPixel{9, 31, 0x3060A0, "caption"},
          SPixel{246, 48, 0x3060A0, "caption"}, SPixel{9, 51, 0xD4D0C8, "face"}, SPixel{246, 128, 0xD4D0C8, "face"},
          SPixel{18, 60, 0x404040, "field border"}, SPixel{236, 78, 0xFFFFFF, "field"},
          SPixel{18, 90, 0x404040, "OK border"}, SPixel{19, 91, 0xECECEC, "OK"},
          SPixel{138, 119, 0x404040, "Cancel border"}, SPixel{236, 118, 0xECECEC, "Cancel"},
          SPixel{6, 28, 0, "outside"}, SPixel{249, 131, 0, "outside"}})
        EXPECT_EQ(At(shot, p.x, p.y), p.colour)
            << p.what << " at " << p.x << "," << p.y << std::hex << ": " << At(shot, p.x, p.y);
}

}  // namespace
}  // namespace velmora
