// Whole games on the real engine binary, headless: the last frame of each
// run is compared pixel by pixel with a picture worked out here.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "games/engine_run.h"
#include "support/pixel_math.h"
#include "support/png_read.h"
#include "support/temp_dir.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::ChannelDistance;
using test::Mix;
using test::ReadPng;

constexpr int kWidth = 64, kHeight = 48;

uint32_t At(CSurface& s, int x, int y) { return uint32_t(s.GetPixel(CPoint(x, y))) & 0xFFFFFF; }

class GameTest : public ::testing::Test {
protected:
    // Runs a game for a number of frames; its last frame goes to shot.
    void Run(const std::string& game, int frames, CSurface& shot, const std::string& options = "") {
        const std::string name = "run" + std::to_string(++m_runs);
        const fs::path png = m_work.Path() / (name + ".png");
        const test::SEngineRun run = test::RunEngine(
            game, "-frames " + std::to_string(frames) + " -screenshot '" + png.string() + "' " + options,
            m_work.Path() / "save", m_work.Path(), name);
        ASSERT_EQ(run.status, 0) << game << "\n" << run.err;
        ASSERT_FALSE(ReadPng(png.string(), shot)) << png;
        ASSERT_EQ(shot.GetWidth(), kWidth);
        ASSERT_EQ(shot.GetHeight(), kHeight);
    }

    // Every pixel against expected(x, y) within tolerance.
    static void Compare(CSurface& shot, const std::function<uint32_t(int, int)>& expected, int tolerance,
                        const std::string& what) {
        int bad = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (ChannelDistance(At(shot, x, y), expected(x, y)) > tolerance && ++bad <= 5)
                    ADD_FAILURE() << what << " at " << x << "," << y << std::hex << ": " << At(shot, x, y)
                                  << " expected " << expected(x, y);
        EXPECT_EQ(bad, 0) << what;
    }

    test::CTempDir m_work{"velmora_motion_game_"};
    int m_runs = 0;
};

bool Inside(int x, int y, int left, int top, int w, int h) {
    return x >= left && x < left + w && y >= top && y < top + h;
}

TEST_F(GameTest, LayersAtTheirPlaces) {
    CSurface shot;
    Run("motion_scene", 3, shot);
    Compare(
        shot,
        [](int x, int y) -> uint32_t {
            const uint32_t bg = 0x203040;
            if (Inside(x, y, 5, 7, 10, 6)) return 0xFF0000;
            // Half-transparent green pixels (alpha 127 in the file).
            if (Inside(x, y, 30, 20, 8, 8)) return Mix(bg, 0x00FF00, 127);
            // An opaque white layer at opacity 128.
            if (Inside(x, y, 50, 30, 8, 8)) return Mix(bg, 0xFFFFFF, 128);
            return bg;
        },
        1, "scene");
}

TEST_F(GameTest, CrossFadeHalfWay) {
    CSurface shot;
    // One second is sixty frames; the fade starts in the second frame.
    Run("motion_fade", 31, shot);
    // One opacity for the whole picture, near the middle of the fade.
    const int red = int((At(shot, 0, 0) >> 16) & 0xFF);
    ASSERT_GT(red, 100);
    ASSERT_LT(red, 160);
    int alpha = 0;
    while (alpha < 256 && Mix(0, 0xFF8040, alpha) >> 16 < uint32_t(red)) ++alpha;
    Compare(
        shot, [&](int, int) { return Mix(0x000000, 0xFF8040, alpha); }, 1, "half-way");

    Run("motion_fade", 70, shot);
    Compare(
        shot, [](int, int) { return 0xFF8040u; }, 0, "after the fade");
}

class RuleGameTest : public GameTest {
protected:
    void SetUp() override { ASSERT_FALSE(ReadPng(test::GameFolder("motion_rule_hard") + "/rule.png", m_rule)); }
    int Rule(int x) { return m_rule.GetLine(0)[x]; }
    static int MaskValue(int r, int threshold, int vague) {
        const int lo = threshold - vague, hi = threshold + vague;
        if (r <= lo) return 255;
        if (r >= hi) return 0;
        return int(float(hi - r) * (256.0f / float(2 * vague)));
    }
    // The threshold that explains the picture best, and its worst error.
    std::pair<int, int> FitThreshold(CSurface& shot, int vague) {
        std::pair<int, int> best{0, 256};
        for (int t = -vague; t <= 255 + vague; ++t) {
            int worst = 0;
            for (int x = 0; x < kWidth && worst < best.second; ++x)
                worst = std::max(
                    worst, ChannelDistance(At(shot, x, 24), Mix(0x0000FF, 0xFFFF00, MaskValue(Rule(x), t, vague))));
            if (worst < best.second) best = {t, worst};
        }
        return best;
    }
    CSurface m_rule;
};

TEST_F(RuleGameTest, HardEdgeHalfWay) {
    ASSERT_EQ(m_rule.GetPixelBits(), PIXEL_BITS_8);
    CSurface shot;
    Run("motion_rule_hard", 31, shot);
    const auto [fitted, error] = FitThreshold(shot, 0);
    const int threshold = fitted;
    EXPECT_GT(threshold, 90);
    EXPECT_LT(threshold, 165);
    // A hard edge: every pixel is the old or the new page, nothing between.
    Compare(
        shot, [&](int x, int) { return Rule(x) <= threshold ? 0xFFFF00u : 0x0000FFu; }, 1, "hard edge");
    EXPECT_LE(error, 1);
}

TEST_F(RuleGameTest, SoftEdgeHalfWay) {
    CSurface shot;
    Run("motion_rule_soft", 31, shot);
    const auto [fitted, error] = FitThreshold(shot, 64);
    const int threshold = fitted;
    EXPECT_GT(threshold, 90);
    EXPECT_LT(threshold, 165);
    Compare(
        shot, [&](int x, int) { return Mix(0x0000FF, 0xFFFF00, MaskValue(Rule(x), threshold, 64)); }, 2, "soft edge");
    // Some columns are part-way between the pages.
    int between = 0;
    for (int x = 0; x < kWidth; ++x) {
        const uint32_t p = At(shot, x, 0);
        between += p != 0xFFFF00 && p != 0x0000FF;
    }
    EXPECT_GT(between, 10);
}

TEST_F(GameTest, SavedSceneComesBackTheSame) {
    CSurface first, second;
    Run("motion_save", 40, first);
    ASSERT_TRUE(fs::exists(m_work.Path() / "save" / "scene.dat"));
    // Spot checks of the first picture: the tween ended at left 40, the yoyo
    // back at top 5; the negative sprite is magenta over the background.
    EXPECT_EQ(At(first, 42, 7), 0xFF0000u);
    EXPECT_EQ(At(first, 7, 7), 0x203040u);
    EXPECT_EQ(ChannelDistance(At(first, 22, 32), Mix(0x203040, 0xFF00FF, 127)), 0);
    Run("motion_save", 5, second);
    Compare(
        second, [&](int x, int y) { return At(first, x, y); }, 0, "restored scene");
}

TEST_F(GameTest, SceneLoadedWithoutTransitionShowsAtOnce) {
    CSurface first, second;
    Run("motion_load_plain", 5, first);
    EXPECT_EQ(At(first, 7, 7), 0xFF0000u);
    Run("motion_load_plain", 3, second);
    Compare(
        second, [&](int x, int y) { return At(first, x, y); }, 0, "restored scene");
}

// A 10 x 6 red box over the background, dragged (or not) by scripted input.
struct SDragCase {
    const char* game;
    const char* input;
    int left, top;
};

class DragGameTest : public GameTest, public ::testing::WithParamInterface<SDragCase> {};

TEST_P(DragGameTest, BoxEndsWhereThePointerLeftIt) {
    const SDragCase& c = GetParam();
    CSurface shot;
    Run(c.game, 30, shot, test::InputOption(c.input));
    Compare(
        shot, [&](int x, int y) { return Inside(x, y, c.left, c.top, 10, 6) ? 0xFF0000u : 0x203040u; }, 0,
        std::string(c.game) + " with " + c.input);
}

INSTANTIATE_TEST_SUITE_P(Drags, DragGameTest,
                         ::testing::Values(
                             // lydrag starts a drag although the press was beside the box; the
                             // box follows the pointer's move and stays when the button is up.
                             SDragCase{"motion_drag", "drag_away.txt", 50, 30},
                             // Without the button the drag lydrag began ends in the next frame.
                             SDragCase{"motion_drag", "drag_no_button.txt", 30, 20},
                             // A press on a draggable box drags it without any tag.
                             SDragCase{"motion_drag_press", "drag_on_box.txt", 40, 30},
                             SDragCase{"motion_drag_press", "drag_away.txt", 30, 20}));

}  // namespace
}  // namespace velmora
