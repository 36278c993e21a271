#include "stage/stage.h"

namespace velmora {

namespace {
// Asks one drawn part (all of it, whatever the answer).
bool TakePart(CDrawnList& drawn, IDisplayObject* part) {
    drawn.Add(part);
    return part && part->TakePictureChange();
}
}  // namespace

bool CStage::TakeFrameChange() {
    // Every part is asked even once a change is found: each must start its
    // next comparison from this frame.
    bool changed = false;
    m_drawnParts.Begin();
    changed = TakePart(m_drawnParts, m_root.get()) || changed;
    for (auto& [name, widget] : m_widgets) changed = TakePart(m_drawnParts, widget.get()) || changed;
    for (auto& [name, entry] : m_messageLayers)
        if (!entry.attached) changed = TakePart(m_drawnParts, entry.layer.get()) || changed;
    for (auto& [name, overlay] : m_overlays) changed = TakePart(m_drawnParts, overlay.get()) || changed;
    changed = TakePart(m_drawnParts, m_side.layerA.get()) || changed;
    changed = TakePart(m_drawnParts, m_side.layerB.get()) || changed;
    changed = m_drawnParts.End() || changed;

    for (auto& [name, tweens] : m_messageLayerTweens) changed = changed || tweens.IsAnyRunning();

    const SFrameKey key{m_renderer->GetWidth(), m_renderer->GetHeight(), m_screenMatrix, m_transition.state};
    changed = changed || !(key == m_drawnKey);
    m_drawnKey = key;
    return changed || m_transition.state != 0 || m_clearCount > 0;
}

}  // namespace velmora
