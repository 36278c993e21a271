// All running tweens by identifier. The main loop advances them once per
// frame, before input and script execution.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "layer/tween/tween.h"

namespace velmora {

class CTweenRegistry {
public:
    CTweenRegistry() = default;
    CTweenRegistry(const CTweenRegistry&) = delete;
    CTweenRegistry& operator=(const CTweenRegistry&) = delete;
    ~CTweenRegistry();

    // Takes ownership and returns the new identifier (never 0). A tween
    // registered while the registry advances, by a finish action, waits in
    // the pending map and takes its first step in the next frame. A null
    // tween is not registered and gives 0.
    int RegisterTween(std::unique_ptr<ITween> tween);
    // Updates every active tween in identifier order and destroys those that
    // report the end; then the pending tweens become active.
    void AdvanceTweens(unsigned now);
    // True while the identifier holds a tween, even one already stopped or
    // finished that the next advance will destroy.
    bool IsTweenRunning(int id) const;
    // Both only mark the tween (destruction happens in AdvanceTweens); an
    // unknown identifier does nothing.
    void StopTween(int id);
    void FinishTween(int id);
    // The tween under the identifier, to change how it goes on; null when
    // there is none. Valid until the next advance.
    ITween* Find(int id) const;
    // Destroys every tween without running any action (process end). From
    // inside AdvanceTweens it can only stop them; they go in that walk or the
    // next.
    void Clear();

    bool IsAdvancing() const { return m_advancing; }
    size_t ActiveCount() const { return m_active.size(); }
    size_t PendingCount() const { return m_pending.size(); }

private:
    using TweenMap = std::map<int, std::unique_ptr<ITween>>;
    int TakeNextId();

    TweenMap m_active;
    TweenMap m_pending;
    std::vector<int> m_ended;
    bool m_advancing = false;
    int m_nextId = 1;
};

// The process-wide registry that the main loop advances.
CTweenRegistry& TweenRegistry();

}  // namespace velmora
