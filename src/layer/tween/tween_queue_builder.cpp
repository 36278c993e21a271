/*
 * Gathers tweens into one queue between Begin and End, which registers it and leaves the builder
 * empty for the next set.
 */
#include "layer/tween/tween_queue_builder.h"

namespace velmora {

void CTweenQueueBuilder::Begin() {
    if (!m_queue) m_queue = std::make_unique<CTweenQueue>();
}

bool CTweenQueueBuilder::Append(std::unique_ptr<ITween> tween, std::string_view targetId) {
    if (!m_queue) return true;
    m_queue->Append(std::move(tween));
    m_touched.emplace(targetId);
    return false;
}

std::optional<CTweenQueueBuilder::SBuilt> CTweenQueueBuilder::End(CTweenRegistry& registry) {
    if (!m_queue) return std::nullopt;
    SBuilt built;
    // Swapping with the new, empty set also clears m_touched for the next queue.
    built.touched.swap(m_touched);
    built.waits = m_waits;
    m_waits = false;
    built.id = registry.RegisterTween(std::move(m_queue));
    m_queue.reset();
    return built;
}

}  // namespace velmora
