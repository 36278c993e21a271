#include "app/fps.h"

#include "platform/clock.h"

namespace velmora {

uint32_t CSystemFpsClock::Milliseconds() { return platform::TimeGetTime(); }
void CSystemFpsClock::Sleep(uint32_t ms) { platform::SleepMs(ms); }
bool CSystemFpsClock::IsVirtual() { return platform::IsVirtualClock(); }

CFps::CFps(IFpsClock& clock, unsigned rate) : m_clock(&clock) { SetFps(rate); }

void CFps::SetFps(unsigned rate) {
    m_rate = rate == 0 ? 60 : rate;
    m_period = 1024000u / m_rate;
    m_lastFrameTime = 0;
    m_lag = 0;
    m_skipDraw = false;
    m_noWait = false;
}

void CFps::Wait() {
    m_lastRawTime = m_clock->Milliseconds();
    uint64_t now = static_cast<uint64_t>(m_lastRawTime) * 1024u;
    if (m_noWait || m_clock->IsVirtual()) {
        m_lastFrameTime = 0;
        m_skipDraw = false;
        return;
    }
    if (m_lastFrameTime == 0) {
        m_lastFrameTime = now;
        m_skipDraw = false;
        return;
    }
    uint64_t elapsed = now - m_lastFrameTime;
    if (elapsed >= 1024000u) {
        // A stall of a second or more (the window was dragged): start over
        // instead of catching up with a burst of frames.
        SetFps(m_rate);
        m_lastFrameTime = now;
        return;
    }
    int64_t remain = static_cast<int64_t>(m_period) + m_lag - static_cast<int64_t>(elapsed);
    if (remain < 0) {
        m_lag += static_cast<int>(m_period);
        m_skipDraw = true;
        return;
    }
    if (remain < 1024) {
        m_lastFrameTime = now;
        m_lag = static_cast<int>(remain);
        m_skipDraw = false;
        return;
    }
    m_clock->Sleep(static_cast<uint32_t>(remain >> 10));
    uint64_t t = static_cast<uint64_t>(m_clock->Milliseconds()) * 1024u;
    m_lag = static_cast<int>(remain - static_cast<int64_t>(t - now));
    m_lastFrameTime = t;
    m_skipDraw = false;
}

}  // namespace velmora
