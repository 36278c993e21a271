#include "engine/backlog_host.h"

#include "engine/velmora.h"

namespace velmora {

void CBacklogHost::PlayVoice(const CScriptBlock& block) {
    // Only the sound of the stored block runs, as the effect tag: a stored
    // page never runs a tag of its own.
    CScriptBlock play("seplay", block.line);
    play.params = block.params;
    m_engine.ExecuteBlock(play, true);
}

int CBacklogHost::ScreenWidth() const { return m_engine.Stage().ScreenWidth(); }

int CBacklogHost::ScreenHeight() const { return m_engine.Stage().ScreenHeight(); }

std::shared_ptr<CTextLayer> CBacklogHost::TemplateLayer() {
    return m_engine.Stage().FindMessageLayer(m_engine.HideBacklog().backlogLayer);
}

}  // namespace velmora
