// Small fixtures shared by the tween tests.
#pragma once

#include <memory>
#include <vector>

#include "layer/tween/int_tween.h"

namespace velmora::test {

// Records every value a tween applies.
struct SValueLog {
    std::vector<int> values;
    int finished = 0;

    int Last() const { return values.empty() ? -99999 : values.back(); }

    std::unique_ptr<CIntTween> Make(double from, double to, int duration, int delay = 0) {
        auto tween = std::make_unique<CIntTween>([this](int v) { values.push_back(v); }, from, to, duration, delay);
        tween->SetOnFinish([this] { ++finished; });
        return tween;
    }
};

// The frame clock the main loop would give: whole milliseconds, moved by the
// test.
struct SFakeClock {
    unsigned now = 0;
    unsigned Advance(unsigned ms) { return now += ms; }
};

}  // namespace velmora::test
