// The identifiers of the tweens driving one thing: a layer node, or a
// message layer (whose set the stage keeps by name).
#pragma once

#include <set>

#include "layer/tween/tween_registry.h"

namespace velmora {

class CTweenSet {
public:
    // Also drops identifiers whose tweens are gone, so that a layer tweened
    // again and again does not collect them.
    void Add(int id, const CTweenRegistry& registry = TweenRegistry());
    // Stops every tween (values stay, no finish actions) and empties the set.
    void StopAll(CTweenRegistry& registry = TweenRegistry());
    // Every tween jumps to its final value and runs its finish action, in
    // identifier order; the set is emptied.
    void FinishAll(CTweenRegistry& registry = TweenRegistry());
    // True when one of the tweens is still registered.
    bool IsAnyRunning(const CTweenRegistry& registry = TweenRegistry()) const;

    const std::set<int>& Ids() const { return m_ids; }
    bool IsEmpty() const { return m_ids.empty(); }

private:
    std::set<int> m_ids;
};

}  // namespace velmora
