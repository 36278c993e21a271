#include "platform/clock.h"

#include <time.h>

namespace velmora::platform {

namespace {
bool g_virtual = false;
uint64_t g_virtual_units = 0;

uint64_t RealUnits() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1024000u + static_cast<uint64_t>(ts.tv_nsec) * 1024u / 1000000u;
}
}  // namespace

uint64_t TimeUnits() { return g_virtual ? g_virtual_units : RealUnits(); }

uint32_t WallTimeGetTime() { return static_cast<uint32_t>(RealUnits() / 1024u); }

uint32_t TimeGetTime() { return static_cast<uint32_t>(TimeUnits() / 1024u); }

void SleepMs(uint32_t ms) {
    if (g_virtual || ms == 0) return;
    timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0) {}
}

void UseVirtualClock() {
    g_virtual = true;
    g_virtual_units = 0;
}

bool IsVirtualClock() { return g_virtual; }

void AdvanceVirtualClock(uint64_t units) { g_virtual_units += units; }

}  // namespace velmora::platform
