// Pictures of tweens and transitions on the software stage, and screen
// captures written as thumbnails.
#include <cstdlib>

#include "motion_fixture.h"
#include "support/pixel_math.h"
#include "support/png_read.h"

namespace velmora::test {
namespace {

// Checks what tweens and transitions put on the screen, and the thumbnails saved from it. SetUp
// shows a grey page with a red square at (2, 2), and the tests then run tags and step time by hand
// with Frame. A tween or transition takes the first frame after it was started as its time zero,
// so the tests render one frame to start the clock and later ones to sample it. RuleTransitionTest
// adds a greyscale ramp whose pixels decide when each column changes.
class ScreenTagsTest : public MotionTest {
protected:
    void SetUp() override {
        // The base must come first, as Run needs the handlers and the stage it creates.
        MotionTest::SetUp();
        Run("lyc", {{"id", "bg"}, {"width", "40"}, {"height", "20"}, {"color", "202020"}});
        Run("lyc", {{"id", "ch"}, {"width", "4"}, {"height", "4"}, {"color", "ff0000"}});
        Run("lyprop", {{"id", "ch"}, {"left", "2"}, {"top", "2"}});
        // Brings the new layers to the front page, so each test starts with a visible picture.
        Run("flip", {});
    }
};

TEST_F(ScreenTagsTest, TweensShowAtOnce) {
    Frame(0);
    EXPECT_EQ(Shown(3, 3), 0xFF0000u);
    Run("lytween", {{"id", "ch"}, {"param", "left"}, {"from", "2"}, {"to", "22"}, {"time", "100"}});
    Frame(100);
    // The tween began at 100, so 150 is half of its 100 ms: 2 + 20 * 50 / 100 = 12.
    Frame(150);
    EXPECT_EQ(Node("ch")->GetX(), 12);
    // The square now covers columns 12 to 15, without a flip; its old place shows the background
    // again.
    EXPECT_EQ(Shown(13, 3), 0xFF0000u);
    EXPECT_EQ(Shown(3, 3), 0x202020u);
}

void ExpectNear(uint32_t actual, uint32_t expected, int tolerance, const std::string& where) {
    EXPECT_LE(ChannelDistance(actual, expected), tolerance)
        << where << std::hex << " actual " << actual << " expected " << expected;
}

TEST_F(ScreenTagsTest, CrossFadeHalfWayAndItsEnd) {
    Frame(0);
    // The new background waits on the back page until the transition brings it in.
    Run("lyc", {{"id", "bg"}, {"width", "40"}, {"height", "20"}, {"color", "0000ff"}});
    Run("trans", {{"type", "1"}, {"time", "1000"}});
    // A transition without an input parameter can be skipped.
    EXPECT_EQ(m_host.status, 2);
    Frame(1000);
    EXPECT_EQ(Shown(20, 10), 0x202020u) << "the new page starts transparent";
    Frame(1500);
    // Half of 255 is 127.5, truncated to 127; one step of tolerance allows for rounding in the
    // blend.
    ExpectNear(Shown(20, 10), Mix(0x202020, 0x0000FF, 127), 1, "half-way");
    EXPECT_EQ(Shown(3, 3), 0xFF0000u) << "the red square is on both pages";
    EXPECT_EQ(m_host.resumes, 0);
    Frame(2000);
    EXPECT_EQ(m_host.resumes, 1);
    EXPECT_EQ(m_host.status, 0);
    EXPECT_EQ(m_stage->GetTransitionState(), 0);
    // The transition is already over at 2000; this frame shows the new page drawn on its own.
    Frame(2016);
    EXPECT_EQ(Shown(20, 10), 0x0000FFu);
}

class RuleTransitionTest : public ScreenTagsTest {
protected:
    // A rule rising from 0 at the left to 255 at the right, one row high:
    // it is tiled over the screen.
    std::string Rule() {
        CSurface rule;
        EXPECT_FALSE(rule.Init(kWidth, 1, PIXEL_BITS_8, 0));
        // Dividing by 39, not 40, makes the last column reach exactly 255. RuleAt has to use the
        // same formula.
        for (int x = 0; x < kWidth; ++x) rule.GetLine(0)[x] = uint8_t(x * 255 / (kWidth - 1));
        return WritePng("rule.png", rule);
    }
    int RuleAt(int x) { return x * 255 / (kWidth - 1); }
};

TEST_F(RuleTransitionTest, HardAndSoftEdgesHalfWay) {
    // The second pass swaps the colours, so it starts from the grey that the first one ended with.
    for (int vague : {0, 64}) {
        Run("lyc", {{"id", "bg"}, {"width", "40"}, {"height", "20"}, {"color", vague ? "202020" : "0000ff"}});
        Run("flip", {});
        Frame(0);
        const uint32_t before = vague ? 0x202020 : 0x0000FF, after = vague ? 0x0000FF : 0x202020;
        Run("lyc", {{"id", "bg"}, {"width", "40"}, {"height", "20"}, {"color", vague ? "0000ff" : "202020"}});
        Run("trans", {{"type", "2"}, {"time", "1000"}, {"rule", Rule()}, {"vague", std::to_string(vague)}});
        ASSERT_EQ(m_stage->GetTransitionState(), 2);
        // The threshold runs from -vague to 255 + vague, so the soft edge lies wholly outside the
        // rule's values at both ends.
        EXPECT_EQ(m_stage->GetThreshold(), -vague);
        Frame(1000);
        Frame(1500);
        const int threshold = (-vague + 255 + vague) / 2;  // 127.5 truncated
        ASSERT_EQ(m_stage->GetThreshold(), threshold);
        // Row 15 lies below the red square and is reached only because the one-row rule is tiled
        // downwards.
        for (int x = 6; x < kWidth; x += 3) {
            const int r = RuleAt(x), lo = threshold - vague, hi = threshold + vague;
            // Dark columns change first. With vague 64, column 18 has r = 117, lo = 63 and hi =
            // 191, so the mask is (191 - 117) * 2 = 148. With vague 0, lo equals hi and one of the
            // first two cases applies, so the division by zero is never reached.
            const int mask = r <= lo ? 255 : r >= hi ? 0 : int(float(hi - r) * (256.0f / float(2 * vague)));
            ExpectNear(Shown(x, 15), Mix(before, after, mask), 1,
                       "vague " + std::to_string(vague) + " x " + std::to_string(x) + " mask " + std::to_string(mask));
        }
        Frame(2000);
        EXPECT_EQ(m_stage->GetTransitionState(), 0);
        // The end must release the rule mask, or it would still cut into the next page.
        EXPECT_FALSE(m_stage->GetTransitionLayer()->GetMask());
    }
}

TEST_F(RuleTransitionTest, RulesThatCannotBeUsedStartNothing) {
    Run("trans", {{"type", "2"}, {"time", "1000"}, {"rule", "no_such_rule"}});
    EXPECT_TRUE(m_log.Has(1, "test.iet(1): エクスターナルトランジション用のルール画像が読み込めません。"));
    const std::string colour = WritePng("colour.png", 4, 4, 0xFF808080);
    // A readable picture that is not greyscale is refused with a message of its own.
    Run("trans", {{"type", "2"}, {"time", "1000"}, {"rule", colour}});
    EXPECT_TRUE(m_log.Has(
        1, "test.iet(1): エクスターナルトランジション用のルール画像のフォーマットがグレースケールではありません。"));
    EXPECT_EQ(m_stage->GetTransitionState(), 0);
    // A refused transition must not leave the script waiting for an end that never comes.
    EXPECT_EQ(m_host.status, 0);
}

TEST_F(ScreenTagsTest, InputModesOfTheWait) {
    struct Case {
        const char* input;  // nullptr: absent
        bool fastForward;
        int status;
    };
    // Input 0 forbids skipping even in fast forward, 2 allows it only in fast forward, and 1 or no
    // input allows it.
    for (const Case& c : {Case{nullptr, false, 2}, Case{"0", false, 4}, Case{"0", true, 4}, Case{"2", false, 4},
                          Case{"2", true, 2}, Case{"1", false, 2}}) {
        m_host.status = 0;
        m_host.fastForward = c.fastForward;
        std::map<std::string, std::string> params{{"type", "1"}, {"time", "100"}};
        if (c.input) params["input"] = c.input;
        Run("trans", params);
        EXPECT_EQ(m_host.status, c.status) << (c.input ? c.input : "absent") << " " << c.fastForward;
        // Ends the running transition so that the next case starts from an idle stage.
        m_tags->FinishFade();
        EXPECT_EQ(m_stage->GetTransitionState(), 0);
    }
    m_host.status = 0;
    // An unknown type starts no wait, while type 0 waits for a single frame.
    Run("trans", {{"type", "7"}, {"time", "100"}});
    EXPECT_EQ(m_host.status, 0);
    Run("trans", {{"type", "0"}});
    EXPECT_TRUE(m_host.oneFrame);
}

TEST_F(ScreenTagsTest, AClickEndsTheTransitionAtOnce) {
    Run("lyc", {{"id", "bg"}, {"width", "40"}, {"height", "20"}, {"color", "0000ff"}});
    Run("trans", {{"type", "1"}, {"time", "1000"}});
    Frame(0);
    // Called at time 0 of 1000 ms, so the end comes from this call and not from the clock.
    m_tags->FinishFade();
    EXPECT_EQ(m_host.resumes, 1);
    EXPECT_EQ(m_stage->GetTransitionState(), 0);
    Frame(16);
    EXPECT_EQ(Shown(20, 10), 0x0000FFu);
    EXPECT_EQ(m_tags->FadeTween(), 0);
}

TEST_F(ScreenTagsTest, StageFadeFlipsAndCallsBack) {
    int finished = 0;
    m_tags->StartStageFade([&] { ++finished; });
    EXPECT_EQ(m_stage->GetTransitionState(), 1);
    Frame(0);
    // One millisecond before the end of the 1000 ms fade the callback must not have run.
    Frame(999);
    EXPECT_EQ(finished, 0);
    Frame(1000);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(m_stage->GetTransitionState(), 0);
}

TEST_F(ScreenTagsTest, ThumbnailsOfTheCapturedScreen) {
    // Nothing has been captured yet, so savess writes no file.
    Run("savess", {{"file", "none"}});
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(m_host.saveDirectory) / "none.png"));

    Frame(0);
    Run("takess", {});
    // The backslash separates folders, and both the folder "save" and the ending .png are added by
    // the tag.
    Run("savess", {{"file", "save\\thumb01"}, {"width", "20"}, {"height", "10"}});
    CSurface thumb;
    ASSERT_FALSE(ReadPng(m_host.saveDirectory + "/save/thumb01.png", thumb));
    ASSERT_EQ(thumb.GetWidth(), 20);
    ASSERT_EQ(thumb.GetHeight(), 10);
    // The red square (2..5, 2..5) lands at 1..2 of the half-size picture;
    // samples step by 1/65535, so a trace of the neighbour may show.
    ExpectNear(uint32_t(thumb.GetPixel(CPoint(1, 1))), 0xFF0000u, 3, "red square");
    EXPECT_EQ(uint32_t(thumb.GetPixel(CPoint(10, 5))) & 0xFFFFFF, 0x202020u);

    // Without a size the same capture is saved again at full size, so the earlier thumbnail did
    // not use it up.
    Run("savess", {{"file", "full"}});
    CSurface fullSize;
    ASSERT_FALSE(ReadPng(m_host.saveDirectory + "/full.png", fullSize));
    EXPECT_EQ(fullSize.GetWidth(), kWidth);
    EXPECT_EQ(fullSize.GetHeight(), kHeight);
}

}  // namespace
}  // namespace velmora::test
