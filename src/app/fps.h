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
};

// The process clock (real, or virtual in headless runs).
class CSystemFpsClock : public IFpsClock {
public:
    uint32_t Milliseconds() override;
    void Sleep(uint32_t ms) override;
};

class CFps {
public:
    // rate 0 means 60.
    CFps(IFpsClock& clock, unsigned rate);

    void SetFps(unsigned rate);
    // Waits for the next frame's time (or decides to skip its draw).
    void Wait();

    bool IsSkipDraw() const { return skip_draw_; }
    void SetNoWait(bool noWait) { no_wait_ = noWait; }
    bool IsNoWait() const { return no_wait_; }
    // The clock reading (ms) taken at the last Wait.
    uint32_t LastRawTime() const { return last_raw_time_; }
    unsigned Period() const { return period_; }
    int Lag() const { return lag_; }

private:
    IFpsClock* clock_;
    unsigned rate_ = 60;
    unsigned period_ = 0;
    uint32_t last_raw_time_ = 0;
    uint64_t last_frame_time_ = 0;
    int lag_ = 0;
    bool skip_draw_ = false;
    bool no_wait_ = false;
};

}  // namespace velmora
