// Frame pacing at a fixed rate: frame k is due at the schedule's start plus
// k/rate seconds, in 1/1024 ms units, so the schedule never drifts. When
// behind, frames are updated but not drawn; while fast-forwarding nothing
// waits.
#pragma once

#include <cstdint>

namespace velmora {

class IFpsClock {
public:
    virtual ~IFpsClock() = default;
    // Time in units of 1/1024 ms.
    virtual uint64_t Units() = 0;
    // Returns at the given time (or, if the system wakes late, just after).
    virtual void WaitUntil(uint64_t units) = 0;
    // A virtual clock moves by whole frames: a frame on it is never late.
    virtual bool IsVirtual() { return false; }
};

// The process clock (real, or virtual in headless runs).
class CSystemFpsClock : public IFpsClock {
public:
    uint64_t Units() override;
    void WaitUntil(uint64_t units) override;
    bool IsVirtual() override;
};

class CFps {
public:
    // rate 0 means 60.
    CFps(IFpsClock& clock, unsigned rate);

    void SetFps(unsigned rate);
    // Waits for the next frame's time (or decides to skip its draw).
    void Wait();

    bool IsSkipDraw() const { return m_skipDraw; }
    void SetNoWait(bool noWait) { m_noWait = noWait; }
    bool IsNoWait() const { return m_noWait; }
    // The clock reading (ms) taken at the last Wait.
    uint32_t LastRawTime() const { return m_lastRawTime; }
    // One frame in whole units (what a headless frame moves the clock by).
    unsigned Period() const { return m_period; }

private:
    // When frame m_frame of the schedule is due.
    uint64_t Due() const;
    void Restart(uint64_t now);

    IFpsClock* m_clock;
    unsigned m_rate = 60;
    unsigned m_period = 0;
    uint32_t m_lastRawTime = 0;
    bool m_started = false;
    uint64_t m_start = 0;
    uint64_t m_frame = 0;
    bool m_skipDraw = false;
    bool m_noWait = false;
};

}  // namespace velmora
