// Puts the process on the virtual clock and moves it to chosen times, for
// what reads the process timer (animations, movies).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/clock.h"

namespace velmora::test {

class CVirtualClock {
public:
    CVirtualClock() {
        platform::UseVirtualClock();
        m_start = platform::TimeUnits();
    }
    // Moves the clock to ms after this object was made.
    void At(uint32_t ms) { AtUnits(uint64_t(ms) * 1024); }
    // The same in units of 1/1024 ms.
    void AtUnits(uint64_t units) {
        const uint64_t now = platform::TimeUnits() - m_start;
        ASSERT_GE(units, now) << "the clock only goes forward";
        platform::AdvanceVirtualClock(units - now);
    }
    // ms since this object was made.
    uint32_t Now() const { return uint32_t((platform::TimeUnits() - m_start) / 1024); }

private:
    uint64_t m_start;
};

}  // namespace velmora::test
