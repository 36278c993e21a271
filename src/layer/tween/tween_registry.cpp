#include "layer/tween/tween_registry.h"

#include <climits>

namespace velmora {

CTweenRegistry::~CTweenRegistry() { Clear(); }

int CTweenRegistry::TakeNextId() {
    // Identifiers only wrap after 2^31 registrations; skip any still in use
    // so that a long run never hands out one twice.
    for (;;) {
        const int id = m_nextId;
        m_nextId = m_nextId == INT_MAX ? 1 : m_nextId + 1;
        if (!m_active.contains(id) && !m_pending.contains(id)) return id;
    }
}

int CTweenRegistry::RegisterTween(std::unique_ptr<ITween> tween) {
    if (!tween) return 0;
    const int id = TakeNextId();
    (m_advancing ? m_pending : m_active).emplace(id, std::move(tween));
    return id;
}

void CTweenRegistry::AdvanceTweens(unsigned now) {
    if (m_advancing) return;
    m_advancing = true;
    m_ended.clear();
    // Finish actions may register tweens (they go to the pending map) and
    // stop or finish others (they only mark them), so the walk stays valid.
    for (auto& [id, tween] : m_active) {
        if (!tween || !tween->Update(now)) continue;
        // The entry is emptied before the tween dies, so that anything its
        // destruction triggers no longer finds it.
        std::unique_ptr<ITween> ended = std::move(tween);
        ended.reset();
        m_ended.push_back(id);
    }
    m_advancing = false;
    for (int id : m_ended) m_active.erase(id);
    m_ended.clear();
    m_active.merge(m_pending);
    m_pending.clear();
}

ITween* CTweenRegistry::Find(int id) const {
    if (auto it = m_active.find(id); it != m_active.end()) return it->second.get();
    if (auto it = m_pending.find(id); it != m_pending.end()) return it->second.get();
    return nullptr;
}

bool CTweenRegistry::IsTweenRunning(int id) const { return Find(id) != nullptr; }

void CTweenRegistry::StopTween(int id) {
    if (ITween* tween = Find(id)) tween->Stop();
}

void CTweenRegistry::FinishTween(int id) {
    if (ITween* tween = Find(id)) tween->Finish();
}

void CTweenRegistry::Clear() {
    if (m_advancing) {
        // Called from an action in the middle of the walk: the maps must stay
        // whole, so everything is only stopped and the walk (or the next
        // one) destroys it.
        for (TweenMap* map : {&m_active, &m_pending}) {
            for (auto& [id, tween] : *map) {
                if (tween) tween->Stop();
            }
        }
        return;
    }
    // Taken out first, then destroyed in identifier order, so that whatever
    // a destructor triggers meets an empty registry.
    TweenMap active;
    TweenMap pending;
    active.swap(m_active);
    pending.swap(m_pending);
    for (TweenMap* map : {&active, &pending}) {
        for (auto& [id, tween] : *map) tween.reset();
    }
}

CTweenRegistry& TweenRegistry() {
    static CTweenRegistry registry;
    return registry;
}

}  // namespace velmora
