#include "layer/tween/tween_set.h"

#include <algorithm>

namespace velmora {

void CTweenSet::Add(int id, const CTweenRegistry& registry) {
    std::erase_if(m_ids, [&](int known) { return !registry.IsTweenRunning(known); });
    if (id != 0) m_ids.insert(id);
}

void CTweenSet::StopAll(CTweenRegistry& registry) {
    // Emptied first: a finish action or setter run meanwhile may add to it.
    std::set<int> ids;
    ids.swap(m_ids);
    for (int id : ids) registry.StopTween(id);
}

void CTweenSet::FinishAll(CTweenRegistry& registry) {
    std::set<int> ids;
    ids.swap(m_ids);
    for (int id : ids) registry.FinishTween(id);
}

bool CTweenSet::IsAnyRunning(const CTweenRegistry& registry) const {
    return std::ranges::any_of(m_ids, [&](int id) { return registry.IsTweenRunning(id); });
}

}  // namespace velmora
