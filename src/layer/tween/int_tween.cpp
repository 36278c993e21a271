#include "layer/tween/int_tween.h"

#include <climits>
#include <cmath>

#include "layer/tween/easing.h"

namespace velmora {

TTween<int>::TTween(Setter setter, double from, double to, int duration, int delay)
    : m_from(from), m_to(to), m_duration(duration), m_delay(delay), m_setter(std::move(setter)) {}

void TTween<int>::Apply(double value) const {
    // Overshooting curves can leave the int range near its ends; converting
    // such a double is undefined, so it is pinned to the range first.
    int v = 0;
    if (value >= static_cast<double>(INT_MAX)) {
        v = INT_MAX;
    } else if (value <= static_cast<double>(INT_MIN)) {
        v = INT_MIN;
    } else if (!std::isnan(value)) {
        v = static_cast<int>(value);
    }
    if (m_setter) m_setter(v);
}

bool TTween<int>::Update(unsigned now) {
    if (m_finished) return true;
    if (!m_started) {
        m_started = true;
        m_start = now + static_cast<unsigned>(m_delay);
        m_end = m_start + static_cast<unsigned>(m_duration);
    }

    double value;
    if (now <= m_start) {
        value = m_from;
    } else if (now < m_end) {
        value = Ease(m_ease, static_cast<double>(now - m_start), m_from, m_to - m_from,
                     static_cast<double>(m_end - m_start), m_param1, m_param2);
    } else {
        value = m_to;
    }
    Apply(value);

    if (value != m_to) return false;
    EndPass();
    return m_finished;
}

void TTween<int>::EndPass() {
    if (m_repeat != 0) {
        // The next pass follows at once, without the delay.
        StartNextPass();
        if (m_repeat != -1) --m_repeat;
        return;
    }
    if (m_yoyo == 0) {
        m_finished = true;
        RunFinishAction();
        return;
    }
    std::swap(m_from, m_to);
    StartNextPass();
    m_reversed = !m_reversed;
    if (m_yoyo != -1) --m_yoyo;
}

void TTween<int>::Stop() { m_finished = true; }

void TTween<int>::Finish() {
    if (m_finished) return;
    Apply(m_yoyo > 0 && m_yoyo % 2 == 1 ? m_from : m_to);
    m_finished = true;
    RunFinishAction();
}

void TTween<int>::StartNextPass() {
    m_start = m_end;
    m_end = m_start + static_cast<unsigned>(m_duration);
}

void TTween<int>::RunFinishAction() {
    // Taken out first: the action runs once, and may replace it meanwhile.
    FinishAction action = std::move(m_onFinish);
    m_onFinish = nullptr;
    if (action) action();
}

}  // namespace velmora
