/*
 * Drives integer tweens with hand-picked times and checks the values they apply, what Update()
 * returns and how often the finish action runs. Most tests build the tween through a value log,
 * giving start, end, duration and sometimes a delay, and set easing, repeats or reversals before
 * the first update. That first update fixes the starting time, whatever the clock shows, and later
 * ones derive the value from the time passed since. Update() returns true once the tween has
 * finished or been stopped.
 */
#include <gtest/gtest.h>

#include <climits>

#include "layer/tween/easing.h"
#include "layer/tween/tween_test_util.h"

namespace velmora {
namespace {

using test::SFakeClock;
using test::SValueLog;

struct SStep {
    unsigned now;
    int value;  // applied by this update
    bool done;  // what the update returns
};

// The steps must be in rising time order, since the tween carries its state from one to the next.
// Last() also returns an older value if an update wrote nothing, so a repeated number doesn't
// prove a new write.
void ExpectSteps(CIntTween& tween, const SValueLog& log, std::initializer_list<SStep> steps) {
    for (const SStep& step : steps) {
        EXPECT_EQ(tween.Update(step.now), step.done) << "at " << step.now;
        EXPECT_EQ(log.Last(), step.value) << "at " << step.now;
    }
}

TEST(IntTweenTest, LinearAlphaTruncatesAndFinishesOnce) {
    SValueLog log;
    auto tween = log.Make(0, 255, 1000);
    SFakeClock clock{5000};
    EXPECT_FALSE(tween->Update(clock.now));
    EXPECT_EQ(log.Last(), 0);
    EXPECT_FALSE(tween->Update(clock.Advance(500)));
    EXPECT_EQ(log.Last(), 127);  // 127.5
    EXPECT_FALSE(tween->Update(clock.Advance(499)));
    // 255 * 0.999 is 254.745, cut to 254, so the end value shows only once the full duration has
    // passed.
    EXPECT_EQ(log.Last(), 254);
    EXPECT_TRUE(tween->Update(clock.Advance(1)));
    EXPECT_EQ(log.Last(), 255);
    EXPECT_EQ(log.finished, 1);
    const size_t applied = log.values.size();
    EXPECT_TRUE(tween->Update(clock.Advance(16)));
    EXPECT_EQ(log.values.size(), applied);  // a finished tween writes nothing
    EXPECT_EQ(log.finished, 1);
}

TEST(IntTweenTest, TruncatesTowardZero) {
    SValueLog log;
    auto tween = log.Make(0, -255, 1000);
    tween->Update(100);
    tween->Update(600);
    EXPECT_EQ(log.Last(), -127);  // -127.5
}

TEST(IntTweenTest, ZeroDurationShowsStartThenEnd) {
    SValueLog log;
    auto tween = log.Make(10, 20, 0);
    // Even with no duration the first update doesn't finish, so the start value gets a frame of
    // its own.
    EXPECT_FALSE(tween->Update(1000));
    EXPECT_EQ(log.Last(), 10);
    EXPECT_TRUE(tween->Update(1016));
    EXPECT_EQ(log.Last(), 20);
    EXPECT_EQ(log.finished, 1);
}

TEST(IntTweenTest, DelayHoldsStartValueAndShiftsTheCurve) {
    SValueLog log;
    auto tween = log.Make(0, 100, 100, 50);
    // The delay moves the start of the curve from 1000 to 1050. At 1075 a quarter of the 100 ms
    // has passed, and the end falls on 1150.
    ExpectSteps(*tween, log,
                {{1000, 0, false},
                 {1030, 0, false},
                 {1050, 0, false},
                 {1075, 25, false},
                 {1149, 99, false},
                 {1150, 100, true}});
}

TEST(IntTweenTest, ClockStartingAtZeroStartsOnce) {
    // A headless clock gives 0 on its first frame; the tween must not take
    // that for "not started" and begin again on the next frame.
    SValueLog log;
    auto tween = log.Make(0, 100, 100);
    tween->Update(0);
    tween->Update(50);
    EXPECT_EQ(log.Last(), 50);
    EXPECT_TRUE(tween->Update(100));
}

TEST(IntTweenTest, AppliesTheEasingCurve) {
    SValueLog log;
    auto tween = log.Make(0, 1000, 1000);
    tween->SetEase(EASE_IN_QUAD);
    tween->Update(0);
    tween->Update(500);
    EXPECT_EQ(log.Last(), 250);
    tween->Update(900);
    // 0.9 squared is 0.81, times 1000.
    EXPECT_EQ(log.Last(), 810);
}

TEST(IntTweenTest, BackCurveParameterChangesOvershoot) {
    SValueLog plain;
    SValueLog strong;
    auto a = plain.Make(0, 1000, 1000);
    auto b = strong.Make(0, 1000, 1000);
    a->SetEase(EASE_OUT_BACK);
    b->SetEase(EASE_OUT_BACK);
    b->SetParam1(4);
    for (auto* t : {a.get(), b.get()}) {
        t->Update(0);
        // At 0.8 of the duration the default overshoot gives about 1046 and an overshoot of 4
        // about 1120, so both are past the end and clearly apart.
        t->Update(800);
    }
    EXPECT_GT(plain.Last(), 1000);
    EXPECT_GT(strong.Last(), plain.Last());
}

TEST(IntTweenTest, RepeatPlaysFurtherPassesWithoutTheDelay) {
    SValueLog log;
    auto tween = log.Make(0, 100, 100, 40);
    // The count is of further passes, so 2 makes three in all. An update that falls on the end of
    // a pass still shows 100; the next pass counts from that moment, so 150 gives 10.
    tween->SetRepeat(2);
    // start 40, passes end at 140, 240, 340.
    ExpectSteps(*tween, log,
                {{0, 0, false},
                 {90, 50, false},
                 {140, 100, false},
                 {150, 10, false},
                 {240, 100, false},
                 {290, 50, false},
                 {339, 99, false},
                 {340, 100, true}});
    EXPECT_EQ(log.finished, 1);
}

TEST(IntTweenTest, LateFrameDoesNotStretchTheNextPass) {
    // The next pass starts where the last one was due to end, not when the
    // late frame came.
    SValueLog log;
    auto tween = log.Make(0, 100, 100);
    tween->SetRepeat(1);
    tween->Update(0);
    EXPECT_FALSE(tween->Update(150));
    EXPECT_EQ(log.Last(), 100);
    tween->Update(160);
    // The second pass counts from 100, so 160 gives 60. Counting from the late frame at 150 would
    // give 10.
    EXPECT_EQ(log.Last(), 60);
}

TEST(IntTweenTest, EndlessRepeatNeverFinishes) {
    SValueLog log;
    auto tween = log.Make(0, 100, 100);
    tween->SetRepeat(-1);
    SFakeClock clock;
    // 2000 frames of 16 ms make 32000 ms, or 320 passes.
    for (int frame = 0; frame < 2000; ++frame) ASSERT_FALSE(tween->Update(clock.Advance(16)));
    EXPECT_EQ(log.finished, 0);
}

TEST(IntTweenTest, YoyoGoesThereAndBack) {
    SValueLog log;
    auto tween = log.Make(10, 110, 100);
    tween->SetYoyo(1);
    tween->Update(0);
    tween->Update(50);
    EXPECT_EQ(log.Last(), 60);
    EXPECT_FALSE(tween->Update(100));
    EXPECT_EQ(log.Last(), 110);
    EXPECT_TRUE(tween->IsReversed());
    tween->Update(125);
    // On the way back the tween runs from 110 to 10, so a quarter of the pass gives 110 - 25.
    EXPECT_EQ(log.Last(), 85);
    EXPECT_TRUE(tween->Update(200));
    EXPECT_EQ(log.Last(), 10);
    EXPECT_EQ(log.finished, 1);
}

TEST(IntTweenTest, EndlessYoyoKeepsSwinging) {
    SValueLog log;
    auto tween = log.Make(0, 100, 100);
    tween->SetYoyo(-1);
    tween->Update(0);
    for (unsigned pass = 1; pass <= 50; ++pass) {
        ASSERT_FALSE(tween->Update(pass * 100));
        EXPECT_EQ(log.Last(), pass % 2 ? 100 : 0) << pass;
    }
}

TEST(IntTweenTest, RepeatsComeBeforeReversals) {
    SValueLog log;
    auto tween = log.Make(0, 100, 100);
    tween->SetRepeat(1);
    tween->SetYoyo(1);
    tween->Update(0);
    EXPECT_FALSE(tween->Update(100));  // end of pass 1, repeat
    tween->Update(150);
    EXPECT_EQ(log.Last(), 50);
    EXPECT_FALSE(tween->Update(200));  // end of pass 2, reverse
    tween->Update(250);
    // Both directions give 50 here; the 0 at time 300 is what shows that this pass ran backwards.
    // The repeat is not renewed after the reversal, so the tween finishes there.
    EXPECT_EQ(log.Last(), 50);
    EXPECT_TRUE(tween->Update(300));
    EXPECT_EQ(log.Last(), 0);
}

TEST(IntTweenTest, EqualEndsEndAtTheFirstStep) {
    // The pass ends when the value equals the end value, even in the delay.
    SValueLog log;
    auto tween = log.Make(50, 50, 1000, 500);
    EXPECT_TRUE(tween->Update(0));
    EXPECT_EQ(log.Last(), 50);
    EXPECT_EQ(log.finished, 1);
}

// The result depends on the reversals still to come: an even number ends where the running pass is
// heading, an odd number where it began. With 3 reversals and 1 made, the pass runs from 200 to
// 100 and two are left, so the answer is 100. Endless swinging takes the end of the running pass.
TEST(IntTweenTest, FinishJumpsToTheFinalValueOfTheWholeTween) {
    const struct {
        int yoyo;
        int passesDone;  // reversals already made
        int want;
    } cases[] = {
        {0, 0, 200}, {1, 0, 100},  {3, 0, 100},
        {2, 0, 200}, {-1, 0, 200}, {3, 1, 100},  // from/to swapped, two reversals left
        {3, 2, 100},
    };
    for (const auto& c : cases) {
        SValueLog log;
        auto tween = log.Make(100, 200, 100);
        tween->SetYoyo(c.yoyo);
        tween->Update(0);
        for (int i = 1; i <= c.passesDone; ++i) tween->Update(i * 100);
        // Moves 30 ms into the running pass, so that Finish() has to jump from a value between the
        // ends.
        tween->Update(c.passesDone * 100 + 30);
        tween->Finish();
        EXPECT_EQ(log.Last(), c.want) << "yoyo " << c.yoyo << " after " << c.passesDone;
        EXPECT_EQ(log.finished, 1);
        EXPECT_TRUE(tween->IsFinished());
        tween->Finish();
        EXPECT_EQ(log.finished, 1);
        EXPECT_TRUE(tween->Update(10000));
    }
}

TEST(IntTweenTest, FinishBeforeTheFirstStepAppliesTheEnd) {
    SValueLog log;
    auto tween = log.Make(0, 255, 1000, 500);
    tween->Finish();
    // The start value is never applied and the delay is not waited for.
    EXPECT_EQ(log.values, std::vector<int>{255});
    EXPECT_EQ(log.finished, 1);
}

TEST(IntTweenTest, StopLeavesTheValueAndSkipsTheAction) {
    SValueLog log;
    auto tween = log.Make(0, 100, 100);
    tween->Update(0);
    tween->Update(40);
    tween->Stop();
    // A stopped tween reports itself as done, so its owner can drop it, but neither this update
    // nor Finish() writes a value.
    EXPECT_TRUE(tween->Update(60));
    tween->Finish();
    EXPECT_EQ(log.values, (std::vector<int>{0, 40}));
    EXPECT_EQ(log.finished, 0);
}

TEST(IntTweenTest, FinishActionMayFinishItsOwnTween) {
    SValueLog log;
    auto tween = log.Make(0, 10, 10);
    CIntTween* self = tween.get();
    int calls = 0;
    tween->SetOnFinish([&] {
        ++calls;
        // The tween must count as finished before its action runs, or this call would start the
        // action again without end.
        self->Finish();
    });
    tween->Update(0);
    EXPECT_TRUE(tween->Update(10));
    EXPECT_EQ(calls, 1);
}

TEST(IntTweenTest, OvershootBeyondTheIntRangeIsPinned) {
    SValueLog log;
    auto tween = log.Make(INT_MAX - 1000.0, INT_MAX, 1000);
    tween->SetEase(EASE_OUT_BACK);
    // At 0.9 of the duration this overshoot gives about 1.899 of the span, some 899 past INT_MAX.
    // Converting such a double to int is undefined, so the value has to be limited first.
    tween->SetParam1(100);
    tween->Update(0);
    tween->Update(900);
    EXPECT_EQ(log.Last(), INT_MAX);
    auto down = log.Make(INT_MIN + 1000.0, INT_MIN, 1000);
    down->SetEase(EASE_OUT_BACK);
    down->SetParam1(100);
    down->Update(0);
    down->Update(900);
    EXPECT_EQ(log.Last(), INT_MIN);
}

TEST(IntTweenTest, WorksWithoutSetterOrAction) {
    // The setter is null and no finish action is set, so both must be checked before they are
    // called.
    CIntTween tween(nullptr, 0, 10, 10, 0);
    tween.Update(0);
    EXPECT_TRUE(tween.Update(10));
}

}  // namespace
}  // namespace velmora
