#include "platform/clock.h"

#include <gtest/gtest.h>

using namespace velmora::platform;

TEST(Clock, RealClockIsMonotonic) {
    uint64_t a = TimeUnits();
    WaitUntilUnits(a + 2 * 1024);
    uint64_t b = TimeUnits();
    EXPECT_GE(b - a, 2u * 1024u);
}

TEST(Clock, WaitUntilReturnsNotBeforeItsTime) {
    const uint64_t start = TimeUnits();
    // A target in the past returns at once; the others are reached.
    for (uint64_t target : {start - 1, start + 100, start + 3 * 1024, start + 20 * 1024}) {
        WaitUntilUnits(target);
        EXPECT_GE(TimeUnits(), target);
    }
}

TEST(Clock, VirtualClockMovesOnlyWhenAdvanced) {
    UseVirtualClock();
    EXPECT_EQ(TimeGetTime(), 0u);
    WaitUntilUnits(1024000);
    EXPECT_EQ(TimeGetTime(), 0u);
    for (int i = 0; i < 60; ++i) AdvanceVirtualClock(1024000 / 60);
    // 60 frames of 1/60 s: one second, less the rounding of each frame.
    EXPECT_EQ(TimeGetTime(), 999u);
    EXPECT_TRUE(IsVirtualClock());
}
