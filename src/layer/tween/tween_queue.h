// Tweens run one after another as a single tween: each member starts (and
// sets its start value) only when the one before it has ended.
#pragma once

#include <deque>
#include <memory>

#include "layer/tween/tween.h"

namespace velmora {

class CTweenQueue final : public ITween {
public:
    void Append(std::unique_ptr<ITween> tween);
    bool IsEmpty() const { return m_members.empty(); }
    size_t Size() const { return m_members.size(); }

    bool Update(unsigned now) override;
    // Stops and destroys every member, in order.
    void Stop() override;
    // Finishes every member in order (final value and finish action each),
    // then destroys them.
    void Finish() override;

private:
    // Shared only so that a member whose finish action stops or finishes
    // this queue outlives its own Update call.
    std::deque<std::shared_ptr<ITween>> m_members;
};

}  // namespace velmora
