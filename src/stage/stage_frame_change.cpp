#include "stage/stage.h"

namespace velmora {

bool CStage::TakeFrameChange() {
    // Every part is asked even once a change is found: each must start its
    // next comparison from this frame.
    m_drawnParts.Begin();
    m_drawnParts.Ask(m_root.get());
    for (auto& [name, widget] : m_widgets) m_drawnParts.Ask(widget.get());
    for (auto& [name, entry] : m_messageLayers)
        if (!entry.attached) m_drawnParts.Ask(entry.layer.get());
    for (auto& [name, overlay] : m_overlays) m_drawnParts.Ask(overlay.get());
    m_drawnParts.Ask(m_side.layerA.get());
    m_drawnParts.Ask(m_side.layerB.get());
    bool changed = m_drawnParts.End();

    for (auto& [name, tweens] : m_messageLayerTweens) changed = changed || tweens.IsAnyRunning();

    const SFrameKey key{m_renderer->GetWidth(), m_renderer->GetHeight(), m_screenMatrix, m_transition.state};
    changed = changed || !(key == m_drawnKey);
    m_drawnKey = key;
    return changed || m_transition.state != 0 || m_clearCount > 0;
}

}  // namespace velmora
