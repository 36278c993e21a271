#include "app/fps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace velmora {
namespace {

constexpr uint64_t kMs = 1024;

// A clock that only moves when the test (or a wait) moves it.
class CFakeClock : public IFpsClock {
public:
    uint64_t Units() override { return now; }
    void WaitUntil(uint64_t units) override {
        waits.push_back(units);
        now = std::max(now, units) + late;
    }
    uint64_t now = 1000 * kMs;
    uint64_t late = 0;
    std::vector<uint64_t> waits;
};

// The headless clock: each frame moves it by one period.
class CVirtualClock : public IFpsClock {
public:
    uint64_t Units() override { return units; }
    void WaitUntil(uint64_t) override {}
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

TEST(Fps, FirstWaitStartsTheScheduleThenWaitsForTheNextFrame) {
    CFakeClock clock;
    CFps fps(clock, 60);
    fps.Wait();
    EXPECT_TRUE(clock.waits.empty());
    EXPECT_EQ(fps.LastRawTime(), 1000u);
    clock.now += 5 * kMs;  // the frame took 5 ms
    fps.Wait();
    // Woken at the frame's time to the unit, not at a whole millisecond.
    EXPECT_EQ(clock.waits, (std::vector<uint64_t>{1000 * kMs + 17066}));
    EXPECT_FALSE(fps.IsSkipDraw());
}

TEST(Fps, FramesAreDueAtExactFractionsOfASecond) {
    for (unsigned rate : {60u, 30u, 144u}) {
        CFakeClock clock;
        clock.late = 300;  // every wake-up a little late: the schedule must not move
        CFps fps(clock, rate);
        fps.Wait();
        const uint64_t start = clock.now;
        for (unsigned i = 0; i < rate * 10; ++i) fps.Wait();
        ASSERT_EQ(clock.waits.size(), rate * 10);
        EXPECT_EQ(clock.waits.back(), start + 10 * 1024000) << rate;
        EXPECT_EQ(clock.waits[rate / 2 - 1], start + 512000) << rate;
    }
}

TEST(Fps, BehindScheduleSkipsDrawsUntilCaughtUp) {
    CFakeClock clock;
    CFps fps(clock, 60);
    fps.Wait();
    clock.now += 51 * kMs;  // a slow frame: three periods late
    std::vector<bool> skipped;
    for (int i = 0; i < 4; ++i) {
        size_t waitsBefore = clock.waits.size();
        fps.Wait();
        skipped.push_back(fps.IsSkipDraw());
        if (fps.IsSkipDraw()) {
            EXPECT_EQ(clock.waits.size(), waitsBefore) << "no wait while behind";
        }
    }
    EXPECT_EQ(skipped, (std::vector<bool>{true, true, true, false}));
}

TEST(Fps, AStallOfASecondRestartsInsteadOfCatchingUp) {
    CFakeClock clock;
    CFps fps(clock, 60);
    fps.Wait();
    clock.now += 1500 * kMs;
    fps.Wait();
    EXPECT_FALSE(fps.IsSkipDraw());
    EXPECT_TRUE(clock.waits.empty());
    // The next frame is paced from the stall, not from the old schedule.
    const uint64_t stall = clock.now;
    clock.now += kMs;
    fps.Wait();
    EXPECT_FALSE(fps.IsSkipDraw());
    EXPECT_EQ(clock.waits, (std::vector<uint64_t>{stall + 17066}));
}

TEST(Fps, FastForwardNeverWaitsAndRestartsAfterwards) {
    CFakeClock clock;
    CFps fps(clock, 60);
    fps.Wait();
    fps.SetNoWait(true);
    for (int i = 0; i < 10; ++i) {
        fps.Wait();
        EXPECT_FALSE(fps.IsSkipDraw());
    }
    EXPECT_TRUE(clock.waits.empty());
    fps.SetNoWait(false);
    fps.Wait();  // restarts the schedule
    EXPECT_TRUE(clock.waits.empty());
    const uint64_t restart = clock.now;
    fps.Wait();
    EXPECT_EQ(clock.waits, (std::vector<uint64_t>{restart + 17066}));
}

}  // namespace
}  // namespace velmora
