// Time for the whole process: a monotonic millisecond clock, or a virtual
// clock that only moves when told (headless runs), so runs are repeatable.
#pragma once

#include <cstdint>

namespace velmora::platform {

// Milliseconds since an arbitrary start; wraps like a 32-bit tick count.
uint32_t TimeGetTime();

// Milliseconds of the real monotonic clock, also while the virtual clock is
// on: for limits that guard against work that never ends.
uint32_t WallTimeGetTime();

// Finer time in units of 1/1024 ms, used by frame pacing.
uint64_t TimeUnits();

// Returns when the real clock reaches the given time in units: sleeps to
// just before it and waits out the rest precisely (never more than about a
// millisecond of busy waiting). With the virtual clock it returns at once.
void WaitUntilUnits(uint64_t units);

// Switches the process to the virtual clock starting at 0.
void UseVirtualClock();
bool IsVirtualClock();
// Moves the virtual clock forward; units of 1/1024 ms.
void AdvanceVirtualClock(uint64_t units);

}  // namespace velmora::platform
