#include "platform/clock.h"

#include <errno.h>
#include <sched.h>
#include <time.h>

namespace velmora::platform {

namespace {
bool g_virtual = false;
uint64_t g_virtual_units = 0;

constexpr uint64_t kUnitsPerSecond = 1024000;

uint64_t RealUnits() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * kUnitsPerSecond + static_cast<uint64_t>(ts.tv_nsec) * 1024u / 1000000u;
}

timespec ToTimespec(uint64_t units) {
    return timespec{static_cast<time_t>(units / kUnitsPerSecond),
                    static_cast<long>(units % kUnitsPerSecond * 1000000u / 1024u)};
}

// A sleep wakes up to a few hundred microseconds late on a quiet machine;
// the last stretch before a deadline is waited out by yielding instead.
constexpr uint64_t kPreciseWait = 768;
}  // namespace

uint64_t TimeUnits() { return g_virtual ? g_virtual_units : RealUnits(); }

uint32_t WallTimeGetTime() { return static_cast<uint32_t>(RealUnits() / 1024u); }

uint32_t TimeGetTime() { return static_cast<uint32_t>(TimeUnits() / 1024u); }

void WaitUntilUnits(uint64_t units) {
    if (g_virtual) return;
    if (units > kPreciseWait && RealUnits() < units - kPreciseWait) {
        const timespec wake = ToTimespec(units - kPreciseWait);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {}
    }
    while (RealUnits() < units) sched_yield();
}

void UseVirtualClock() {
    g_virtual = true;
    g_virtual_units = 0;
}

bool IsVirtualClock() { return g_virtual; }

void AdvanceVirtualClock(uint64_t units) { g_virtual_units += units; }

}  // namespace velmora::platform
