#include "app/fps.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmora {
namespace {

// A clock that only moves when the test (or a sleep) moves it.
class CFakeClock : public IFpsClock {
public:
    uint32_t Milliseconds() override { return now; }
    void Sleep(uint32_t ms) override {
        sleeps.push_back(ms);
        now += ms + oversleep;
    }
    uint32_t now = 1000;
    uint32_t oversleep = 0;
    std::vector<uint32_t> sleeps;
};

// The headless clock: each frame moves it by one period, read in whole ms.
class CVirtualClock : public IFpsClock {
public:
    uint32_t Milliseconds() override { return static_cast<uint32_t>(units / 1024); }
    void Sleep(uint32_t) override {}
    bool IsVirtual() override { return true; }
    uint64_t units = 0;
};

TEST(Fps, EveryFrameOnTheVirtualClockIsDrawn) {
    CVirtualClock clock;
    CFps fps(clock, 60);
    int skipped = 0;
    for (int i = 0; i < 120; ++i) {
        fps.Wait();
        skipped += fps.IsSkipDraw();
        clock.units += fps.Period();
    }
    EXPECT_EQ(skipped, 0);
}

TEST(Fps, PeriodIsOneFrameInUnitsOf1024thMs) {
    CFakeClock clock;
    EXPECT_EQ(CFps(clock, 60).Period(), 17066u);
    EXPECT_EQ(CFps(clock, 0).Period(), 17066u);
    EXPECT_EQ(CFps(clock, 30).Period(), 34133u);
}

TEST(Fps, FirstWaitStartsTheScheduleThenSleepsTheRemainder) {
    CFakeClock clock;
    CFps fps(clock, 60);
    fps.Wait();
    EXPECT_TRUE(clock.sleeps.empty());
    EXPECT_EQ(fps.LastRawTime(), 1000u);
    clock.now += 5;  // the frame took 5 ms
    fps.Wait();
    ASSERT_EQ(clock.sleeps.size(), 1u);
    // 17066 - 5120 = 11946 units: 11 ms of sleep, the rest carried as lag.
    EXPECT_EQ(clock.sleeps[0], 11u);
    EXPECT_EQ(fps.Lag(), 11946 - 11 * 1024);
    EXPECT_FALSE(fps.IsSkipDraw());
}

TEST(Fps, SixtyFramesTakeOneSecondWithoutDrift) {
    CFakeClock clock;
    CFps fps(clock, 60);
    fps.Wait();
    uint32_t start = clock.now;
    for (int i = 0; i < 600; ++i) fps.Wait();
    // 600 periods = 10 s; integer-ms sleeps must not drift by more than one.
    EXPECT_NEAR(static_cast<double>(clock.now - start), 10000.0, 1.0);
}

TEST(Fps, BehindScheduleSkipsDrawsUntilCaughtUp) {
    CFakeClock clock;
    CFps fps(clock, 60);
    fps.Wait();
    clock.now += 50;  // a slow frame: three periods late
    std::vector<bool> skipped;
    for (int i = 0; i < 4; ++i) {
        size_t sleepsBefore = clock.sleeps.size();
        fps.Wait();
        skipped.push_back(fps.IsSkipDraw());
        if (fps.IsSkipDraw()) {
            EXPECT_EQ(clock.sleeps.size(), sleepsBefore) << "no sleep while behind";
        }
    }
    // 50 ms is almost three periods: three frames go undrawn.
    EXPECT_EQ(skipped, (std::vector<bool>{true, true, true, false}));
}

TEST(Fps, AStallOfASecondRestartsInsteadOfCatchingUp) {
    CFakeClock clock;
    CFps fps(clock, 60);
    fps.Wait();
    clock.now += 1500;
    fps.Wait();
    EXPECT_FALSE(fps.IsSkipDraw());
    EXPECT_EQ(fps.Lag(), 0);
    EXPECT_TRUE(clock.sleeps.empty());
    // The next frame is paced from the stall, not from the old schedule.
    clock.now += 1;
    fps.Wait();
    EXPECT_FALSE(fps.IsSkipDraw());
    ASSERT_EQ(clock.sleeps.size(), 1u);
    EXPECT_EQ(clock.sleeps[0], 15u);
}

TEST(Fps, FastForwardNeverSleepsAndRestartsAfterwards) {
    CFakeClock clock;
    CFps fps(clock, 60);
    fps.Wait();
    fps.SetNoWait(true);
    for (int i = 0; i < 10; ++i) {
        fps.Wait();
        EXPECT_FALSE(fps.IsSkipDraw());
    }
    EXPECT_TRUE(clock.sleeps.empty());
    fps.SetNoWait(false);
    fps.Wait();  // restarts the schedule
    EXPECT_TRUE(clock.sleeps.empty());
    fps.Wait();
    EXPECT_EQ(clock.sleeps.size(), 1u);
}

}  // namespace
}  // namespace velmora
