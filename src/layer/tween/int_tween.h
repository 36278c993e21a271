// A tween of one integer property: from -> to over a span, along an easing
// curve, after a delay, repeated or going back and forth, with an action
// when it ends. Sound fades, transitions and text effects use it as well as
// layer properties.
#pragma once

#include <functional>

#include "layer/tween/tween.h"

namespace velmora {

template <typename T>
class TTween;

template <>
class TTween<int> final : public ITween {
public:
    using Setter = std::function<void(int)>;
    using FinishAction = std::function<void()>;

    // The setter must not own what it writes: the owner of the property
    // stops the tween before it goes away.
    TTween(Setter setter, double from, double to, int duration, int delay);

    void SetEase(int ease) { m_ease = ease; }
    void SetParam1(double value) { m_param1 = value; }
    void SetParam2(double value) { m_param2 = value; }
    // Further passes after the first; -1 for ever.
    void SetRepeat(int count) { m_repeat = count; }
    // Further reversals; -1 for ever.
    void SetYoyo(int count) { m_yoyo = count; }
    void SetOnFinish(FinishAction action) { m_onFinish = std::move(action); }

    bool Update(unsigned now) override;
    void Stop() override;
    void Finish() override;

    bool IsFinished() const { return m_finished; }
    bool IsReversed() const { return m_reversed; }
    double GetFrom() const { return m_from; }
    double GetTo() const { return m_to; }

private:
    void Apply(double value) const;
    void EndPass();
    void StartNextPass();
    void RunFinishAction();

    int m_ease = 0;
    double m_param1 = 0;
    double m_param2 = 0;
    double m_from;
    double m_to;
    int m_duration;
    int m_delay;
    unsigned m_start = 0;
    unsigned m_end = 0;
    int m_repeat = 0;
    int m_yoyo = 0;
    bool m_reversed = false;
    Setter m_setter;
    FinishAction m_onFinish;
    bool m_finished = false;
    // A clock that starts at 0 (headless runs) makes 0 a real start time, so
    // the first step is told apart by this flag rather than by start == 0.
    bool m_started = false;
};

using CIntTween = TTween<int>;

}  // namespace velmora
