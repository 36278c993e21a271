#include "app/fps.h"

#include "platform/clock.h"

namespace velmora {

uint32_t CSystemFpsClock::Milliseconds() { return platform::TimeGetTime(); }
void CSystemFpsClock::Sleep(uint32_t ms) { platform::SleepMs(ms); }

CFps::CFps(IFpsClock& clock, unsigned rate) : clock_(&clock) { SetFps(rate); }

void CFps::SetFps(unsigned rate) {
    rate_ = rate == 0 ? 60 : rate;
    period_ = 1024000u / rate_;
    last_frame_time_ = 0;
    lag_ = 0;
    skip_draw_ = false;
    no_wait_ = false;
}

void CFps::Wait() {
    last_raw_time_ = clock_->Milliseconds();
    uint64_t now = static_cast<uint64_t>(last_raw_time_) * 1024u;
    if (no_wait_) {
        last_frame_time_ = 0;
        skip_draw_ = false;
        return;
    }
    if (last_frame_time_ == 0) {
        last_frame_time_ = now;
        skip_draw_ = false;
        return;
    }
    uint64_t elapsed = now - last_frame_time_;
    if (elapsed >= 1024000u) {
        // A stall of a second or more (the window was dragged): start over
        // instead of catching up with a burst of frames.
        SetFps(rate_);
        last_frame_time_ = now;
        return;
    }
    int64_t remain = static_cast<int64_t>(period_) + lag_ - static_cast<int64_t>(elapsed);
    if (remain < 0) {
        lag_ += static_cast<int>(period_);
        skip_draw_ = true;
        return;
    }
    if (remain < 1024) {
        last_frame_time_ = now;
        lag_ = static_cast<int>(remain);
        skip_draw_ = false;
        return;
    }
    clock_->Sleep(static_cast<uint32_t>(remain >> 10));
    uint64_t t = static_cast<uint64_t>(clock_->Milliseconds()) * 1024u;
    lag_ = static_cast<int>(remain - static_cast<int64_t>(t - now));
    last_frame_time_ = t;
    skip_draw_ = false;
}

}  // namespace velmora
