// The queue that script tags fill between opening and closing a tween set,
// with the layer ids its members touch.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "layer/tween/tween_queue.h"
#include "layer/tween/tween_registry.h"

namespace velmora {

class CTweenQueueBuilder {
public:
    struct SBuilt {
        int id = 0;                     // the queue's registry identifier
        std::set<std::string> touched;  // target ids, as the tags gave them
        bool waits = false;             // a member was given with sync
    };

    // Starts a new empty queue; nothing when one is already being built.
    void Begin();
    bool IsBuilding() const { return m_queue != nullptr; }
    // Adds a member and notes its target id. True (failure) when no queue is
    // being built; the tween is then dropped.
    bool Append(std::unique_ptr<ITween> tween, std::string_view targetId);
    // The script waits for a member: the wait starts once the set is closed.
    void SetWaits() { m_waits = true; }
    // Registers the queue as one tween and stops building; the caller adds
    // the returned id to every touched target. Nothing when not building.
    std::optional<SBuilt> End(CTweenRegistry& registry = TweenRegistry());

private:
    std::unique_ptr<CTweenQueue> m_queue;
    std::set<std::string> m_touched;
    bool m_waits = false;
};

}  // namespace velmora
