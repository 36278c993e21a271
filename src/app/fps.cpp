/*
 * Paces frames against an absolute schedule: Wait reads the clock once, then sleeps until the
 * frame is due, marks it as not to be drawn, or starts the schedule anew. A change of rate, a
 * stall or a spell without waiting drops the old schedule, and the next one counts from the clock
 * reading of the Wait that starts it.
 */
#include "app/fps.h"

#include "platform/clock.h"

namespace velmora {

namespace {
constexpr uint64_t kUnitsPerSecond = 1024000;
}  // namespace

uint64_t CSystemFpsClock::Units() { return platform::TimeUnits(); }
void CSystemFpsClock::WaitUntil(uint64_t units) { platform::WaitUntilUnits(units); }
bool CSystemFpsClock::IsVirtual() { return platform::IsVirtualClock(); }

CFps::CFps(IFpsClock& clock, unsigned rate) : m_clock(&clock) { SetFps(rate); }

void CFps::SetFps(unsigned rate) {
    m_rate = rate == 0 ? 60 : rate;
    m_period = static_cast<unsigned>(kUnitsPerSecond / m_rate);
    m_started = false;
    m_skipDraw = false;
    m_noWait = false;
}

// Multiplying before dividing keeps the remainder: at 60 fps frame 3 is due 51200 units after the
// start, while three periods of 17066 give 51198.
uint64_t CFps::Due() const { return m_start + m_frame * kUnitsPerSecond / m_rate; }

void CFps::Restart(uint64_t now) {
    m_started = true;
    m_start = now;
    m_frame = 0;
    m_skipDraw = false;
}

void CFps::Wait() {
    const uint64_t now = m_clock->Units();
    m_lastRawTime = static_cast<uint32_t>(now / 1024);
    if (m_noWait || m_clock->IsVirtual()) {
        // Forgetting the schedule makes the first waiting frame start a new one, not chase due
        // times that passed meanwhile.
        m_started = false;
        m_skipDraw = false;
        return;
    }
    if (!m_started) {
        Restart(now);
        return;
    }
    ++m_frame;
    const uint64_t due = Due();
    if (now >= due + kUnitsPerSecond) {
        // A stall of a second or more (the window was dragged): start over
        // instead of catching up with a burst of frames.
        Restart(now);
        return;
    }
    if (now > due) {
        m_skipDraw = true;
        return;
    }
    m_clock->WaitUntil(due);
    m_skipDraw = false;
}

}  // namespace velmora
