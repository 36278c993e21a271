// Frame pacing at a fixed rate on a schedule of 1/1024 ms units, so that
// 60 frames per second do not drift from millisecond rounding. When behind,
// frames are updated but not drawn; while fast-forwarding nothing sleeps.
#pragma once

#include <cstdint>

namespace velmora {

class IFpsClock {
public:
    virtual ~IFpsClock() = default;
    virtual uint32_t Milliseconds() = 0;
    virtual void Sleep(uint32_t ms) = 0;
    // A virtual clock moves by whole frames: a frame on it is never late.
    virtual bool IsVirtual() { return false; }
};

// The process clock (real, or virtual in headless runs).
class CSystemFpsClock : public IFpsClock {
public:
    uint32_t Milliseconds() override;
    bool IsVirtual() override;
    void Sleep(uint32_t ms) override;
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
    unsigned Period() const { return m_period; }
    int Lag() const { return m_lag; }

private:
    IFpsClock* m_clock;
    unsigned m_rate = 60;
    unsigned m_period = 0;
    uint32_t m_lastRawTime = 0;
    uint64_t m_lastFrameTime = 0;
    int m_lag = 0;
    bool m_skipDraw = false;
    bool m_noWait = false;
};

}  // namespace velmora
