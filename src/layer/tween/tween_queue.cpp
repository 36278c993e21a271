#include "layer/tween/tween_queue.h"

namespace velmora {

void CTweenQueue::Append(std::unique_ptr<ITween> tween) {
    if (tween) m_members.push_back(std::move(tween));
}

bool CTweenQueue::Update(unsigned now) {
    while (!m_members.empty()) {
        const std::shared_ptr<ITween> front = m_members.front();
        if (!front->Update(now)) return false;
        // The member's finish action may have emptied the queue already.
        if (!m_members.empty() && m_members.front() == front) m_members.pop_front();
    }
    return true;
}

void CTweenQueue::Stop() {
    // Taken out first so that actions run meanwhile see an empty queue.
    std::deque<std::shared_ptr<ITween>> members;
    members.swap(m_members);
    for (auto& member : members) {
        member->Stop();
        member.reset();
    }
}

void CTweenQueue::Finish() {
    std::deque<std::shared_ptr<ITween>> members;
    members.swap(m_members);
    for (auto& member : members) {
        member->Finish();
        member.reset();
    }
}

}  // namespace velmora
