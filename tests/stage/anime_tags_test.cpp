// anime on a software stage: frames by their times, frame and animation
// properties, the records a load replays, and pictures given back.
#include "layer/animation_layer.h"
#include "motion_fixture.h"
#include "support/virtual_clock.h"

namespace velmora::test {
namespace {

// Three single-colour pictures stand for the frames, so one pixel tells which frame is showing and
// where.
class AnimeTagsTest : public MotionTest {
protected:
    void SetUp() override {
        MotionTest::SetUp();
        m_red = WritePng("red.png", 4, 4, 0xFFFF0000, PIXEL_BITS_24);
        m_green = WritePng("green.png", 4, 4, 0xFF00FF00, PIXEL_BITS_24);
        m_blue = WritePng("blue.png", 4, 4, 0xFF0000FF, PIXEL_BITS_24);
        // A black background under everything (as a replay: no record).
        Run("lyc", {{"id", "0bg"}, {"width", "40"}, {"height", "20"}, {"color", "000000"}}, true);
    }
    // The colour at (x, y) of a frame drawn at ms.
    uint32_t At(uint32_t ms, int x, int y) {
        // The order matters: the clock is set, the stage draws for that time, then the pixel is
        // read. Shown called later on its own still reads this same picture.
        m_clock.At(ms);
        m_stage->Render();
        return Shown(x, y);
    }
    // Builds the animation of the first example: three frames of 100 ms
    // each, and with an end mark a loop of 300 ms.
    void Build(bool endMark) {
        // The init frame has no time and starts at 0. The time of each added frame is when it
        // starts, not how long it lasts; the end mark closes the last frame and sets the loop
        // length.
        Run("anime", {{"id", "a"}, {"mode", "init"}, {"file", m_red}});
        Run("anime", {{"id", "a"}, {"mode", "add"}, {"file", m_green}, {"time", "100"}});
        Run("anime", {{"id", "a"}, {"mode", "add"}, {"file", m_blue}, {"time", "200"}});
        if (endMark) Run("anime", {{"id", "a"}, {"mode", "end"}, {"time", "300"}});
        Run("flip", {});
    }

    CVirtualClock m_clock;
    std::string m_red, m_green, m_blue;
};

TEST_F(AnimeTagsTest, FramesShowAtTheirTimesAndLoopAtTheEndMark) {
    Build(true);
    // 99 and 100 test the exact change of frame. Later times are taken modulo 300: 420 is 120,
    // green, and 3590 is 290, blue. The expected values have no alpha, unlike the colours of the
    // files.
    const uint32_t expected[][2] = {{0, 0xFF0000},   {99, 0xFF0000},  {100, 0x00FF00}, {250, 0x0000FF},
                                    {300, 0xFF0000}, {420, 0x00FF00}, {3590, 0x0000FF}};
    for (const auto& [ms, colour] : expected) EXPECT_EQ(At(ms, 1, 1), colour) << ms << " ms";
    // One record each for init, the two adds and the end. The flip adds none.
    ASSERT_EQ(m_host.records["a"].size(), 4u);
    EXPECT_EQ(m_host.records["a"][0].Get("mode"), "init");
    EXPECT_EQ(m_host.records["a"][3].Get("mode"), "end");
    EXPECT_TRUE(m_log.lines.empty()) << m_log.lines.front();
}

TEST_F(AnimeTagsTest, WithoutEndMarkTheLastFrameIsNeverShown) {
    Build(false);
    // Blue would start at 200, but with no end mark it has no end time, so the background shows
    // from there on. At 400 it still does: there is no loop either.
    const uint32_t expected[][2] = {{0, 0xFF0000}, {150, 0x00FF00}, {200, 0}, {250, 0}, {400, 0}};
    for (const auto& [ms, colour] : expected) EXPECT_EQ(At(ms, 1, 1), colour) << ms << " ms";
}

TEST_F(AnimeTagsTest, FramePropertiesMoveOneFrameLypropMovesTheAnimation) {
    Run("anime", {{"id", "a"}, {"mode", "init"}, {"file", m_red}});
    // The left value belongs to this frame alone: green covers x from 10 to 13, while red stays at
    // 0.
    Run("anime", {{"id", "a"}, {"mode", "add"}, {"file", m_green}, {"time", "100"}, {"left", "10"}});
    Run("anime", {{"id", "a"}, {"mode", "end"}, {"time", "200"}});
    Run("flip", {});
    EXPECT_EQ(At(0, 1, 1), 0xFF0000u);
    EXPECT_EQ(At(150, 11, 1), 0x00FF00u);
    // Reads the picture drawn at 150 again; the spot where red was must be empty.
    EXPECT_EQ(Shown(1, 1), 0u);

    Run("lyprop", {{"id", "a"}, {"left", "20"}, {"top", "5"}});
    // At 200 the loop is back at its start. Red sits at the animation's offset (20, 5), so (21, 6)
    // is inside it. Green adds its own 10, hence x = 31 in the next check.
    EXPECT_EQ(At(200, 21, 6), 0xFF0000u) << "the whole animation moved at once";
    EXPECT_EQ(At(300, 31, 6), 0x00FF00u);
    ASSERT_EQ(m_host.records["a"].size(), 4u);
    EXPECT_EQ(m_host.records["a"].back().name, "lyprop");
}

TEST_F(AnimeTagsTest, MissingAnimationAndFilesAreLoggedAndChangeNothing) {
    // An ordinary image layer: it exists but holds no animation, so the add below must be refused
    // just like one for an unknown id.
    Run("lyc", {{"id", "img"}, {"file", m_red}});
    Run("anime", {{"id", "img"}, {"mode", "add"}, {"file", m_green}, {"time", "100"}});
    EXPECT_TRUE(m_log.Has(1, "test.iet(1): [anime id=\"img\"] 指定されたアニメーションが見つかりません。"));
    Run("anime", {{"id", "none"}, {"mode", "end"}});
    EXPECT_TRUE(m_log.Has(1, "test.iet(1): [anime id=\"none\"] 指定されたアニメーションが見つかりません。"));
    Run("anime", {{"id", "a"}, {"mode", "init"}, {"file", "missing.png"}});
    EXPECT_TRUE(
        m_log.Has(1, "test.iet(1): [anime file=\"missing.png\"] 指定されたファイルは見つからないか、非対応形式です。"));
    // The picture loads but its mask does not. The tag must fail as a whole and leave no layer
    // behind.
    Run("anime", {{"id", "a"}, {"mode", "init"}, {"file", m_red}, {"mask", "nomask.png"}});
    EXPECT_TRUE(
        m_log.Has(1, "test.iet(1): [anime mask=\"nomask.png\"] 指定されたファイルは見つからないか、非対応形式です。"));
    EXPECT_FALSE(Node("a"));
    EXPECT_EQ(m_host.records.size(), 1u) << "only the lyc";
    // The green picture of the refused frame went back: only the image
    // layer's red one is in use.
    EXPECT_EQ(m_stage->GetSurfaceManager()->GetActiveSurfaces().size(), 1u);
}

TEST_F(AnimeTagsTest, OtherModesChangeNothingButAreRecorded) {
    Run("anime", {{"id", "a"}, {"mode", "init"}, {"file", m_red}});
    Run("anime", {{"id", "a"}, {"mode", "twist"}, {"file", m_green}, {"time", "0"}});
    // No flip has run yet, so the new animation is looked up on the back side.
    auto animation = std::dynamic_pointer_cast<CAnimationLayer>(Node("a")->GetBackContent());
    ASSERT_TRUE(animation);
    EXPECT_EQ(animation->GetFrames().size(), 1u);
    EXPECT_EQ(m_host.records["a"].size(), 2u);
}

TEST_F(AnimeTagsTest, ReplayedRecordsRebuildTheAnimationFromItsFirstFrame) {
    Build(true);
    // A copy, because lydel clears the records of the layer.
    const std::vector<CScriptBlock> records = m_host.records["a"];
    At(250, 1, 1);
    Run("lydel", {{"id", "a"}});
    EXPECT_TRUE(m_host.records.empty());
    // Calls the handlers directly with the replay flag set, the way a load does.
    for (CScriptBlock block : records) m_table[block.name](block, true);
    Run("flip", {});
    EXPECT_TRUE(m_host.records.empty()) << "a replay writes no records";
    // On the old clock 260 would be blue. The replay ran while the clock stood at 250, so whether
    // time counts from there or from the first drawing at 260, 370 falls into green (110 to 120)
    // and 560 is past the loop, red again.
    EXPECT_EQ(At(260, 1, 1), 0xFF0000u) << "the clock started again";
    EXPECT_EQ(At(370, 1, 1), 0x00FF00u);
    EXPECT_EQ(At(560, 1, 1), 0xFF0000u);
}

TEST_F(AnimeTagsTest, PicturesGoBackWhenFramesAndTheAnimationGo) {
    CSurfaceManager& manager = *m_stage->GetSurfaceManager();
    Build(true);
    EXPECT_EQ(manager.GetActiveSurfaces().size(), 3u);
    // A frame replaced at the same time gives its picture back.
    Run("anime", {{"id", "a"}, {"mode", "add"}, {"file", m_red}, {"time", "100"}});
    EXPECT_EQ(manager.GetActiveSurfaces().count(m_green), 0u);
    // An end mark at 200 leaves no time for the blue frame that starts there, so the frame is
    // dropped with its picture.
    Run("anime", {{"id", "a"}, {"mode", "end"}, {"time", "200"}});
    EXPECT_EQ(manager.GetActiveSurfaces().count(m_blue), 0u);
    Run("flip", {});
    Run("animedel", {{"id", "a"}});
    Run("flip", {});
    EXPECT_TRUE(manager.GetActiveSurfaces().empty());
    // A new init on the same id replaces the old animation.
    Build(false);
    // The new init also clears the earlier records of the id, so a replay doesn't build the old
    // animation first.
    Run("anime", {{"id", "a"}, {"mode", "init"}, {"file", m_blue}});
    Run("flip", {});
    EXPECT_EQ(manager.GetActiveSurfaces().size(), 1u);
    EXPECT_EQ(m_host.records["a"].size(), 1u);
}

}  // namespace
}  // namespace velmora::test
