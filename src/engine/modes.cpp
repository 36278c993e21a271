// Auto mode, skips, hiding the message windows, the backlog, and the
// click-wait glyph.
#include "engine/velmora.h"

namespace velmora {

void CVelmora::SetAutoMode(bool on, bool forced) {
    if (on && !m_autoModeAllowed && !forced) return;
    if (on == m_autoMode) return;
    m_autoMode = on;
    auto indicator = m_autoModeIndicators.find(m_stage->CurrentMessageLayerName());
    if (indicator != m_autoModeIndicators.end() && indicator->second.first && !indicator->second.second.empty())
        m_stage->SetLayerVisible(indicator->second.second, on);
    m_variables.SetInt("s.status.automode", on ? 1 : 0);
    if (!on && m_caret.status == STATUS_CLICK_WAIT) m_caret.waitUntil = 0;
    RunSlot(on ? EVENT_AUTOMODE_IN : EVENT_AUTOMODE_OUT);
}

void CVelmora::SetAutoModeAllowed(bool allowed) {
    m_autoModeAllowed = allowed;
    if (!allowed) SetAutoMode(false, false);
}

void CVelmora::SetCommandSkip(bool on, bool forced) {
    if (on && !m_skipAllowed && !forced) return;
    if (on == m_commandSkip) return;
    m_commandSkip = on;
    m_variables.SetInt("s.status.commandskip", on ? 1 : 0);
    RunSlot(on ? EVENT_COMMANDSKIP_IN : EVENT_COMMANDSKIP_OUT);
}

void CVelmora::SetControlSkip(bool on, bool forced) {
    if (on && !m_skipAllowed && !forced) return;
    if (on == m_controlSkip) return;
    m_controlSkip = on;
    m_variables.SetInt("s.status.controlskip", on ? 1 : 0);
    RunSlot(on ? EVENT_CONTROLSKIP_IN : EVENT_CONTROLSKIP_OUT);
}

void CVelmora::SetSkipAllowed(bool allowed) {
    m_skipAllowed = allowed;
    if (!allowed) {
        SetCommandSkip(false, false);
        SetControlSkip(false, false);
    }
}

void CVelmora::EnterHide() {
    SetStatus(STATUS_HIDDEN);
    m_stage->SuspendEvents(true);
    for (const std::string& name : m_hideLayers) m_stage->FadeLayer(name, false);
    if (IMessageLayer* layer = m_stage->CurrentMessageLayer()) {
        layer->DisableLinks();
        layer->FinishShowAndInvalidate();
        layer->Show(ESceneList::HIDE, false);
    }
    RemoveGlyph();
}

void CVelmora::LeaveHide() {
    Resume();
    m_stage->SuspendEvents(false);
    for (const std::string& name : m_hideLayers) m_stage->FadeLayer(name, true);
    if (IMessageLayer* layer = m_stage->CurrentMessageLayer()) {
        layer->EnableLinks();
        layer->FinishShowAndInvalidate();
        layer->Show(ESceneList::SHOW, false);
    }
}

bool CVelmora::EnterBacklog() {
    // Without a backlog there is nothing to open.
    if (!m_hooks.openBacklog || m_hooks.openBacklog(m_backlogLayer)) return true;
    SetStatus(STATUS_BACKLOG);
    m_stage->SuspendEvents(true);
    for (const std::string& name : m_backlogHideLayers) m_stage->FadeLayer(name, false);
    if (IMessageLayer* layer = m_stage->CurrentMessageLayer()) {
        layer->DisableLinks();
        layer->FinishShowAndInvalidate();
        layer->Show(ESceneList::HIDE, false);
    }
    RemoveGlyph();
    auto own = m_backlogLayers.find(m_stage->CurrentMessageLayerName());
    if (own != m_backlogLayers.end() && own->second.first && !own->second.second.empty())
        m_stage->FadeLayer(own->second.second, true);
    return false;
}

void CVelmora::LeaveBacklog() {
    Resume();
    m_stage->SuspendEvents(false);
    for (const std::string& name : m_backlogHideLayers) m_stage->FadeLayer(name, true);
    if (IMessageLayer* layer = m_stage->CurrentMessageLayer()) {
        layer->EnableLinks();
        layer->FinishShowAndInvalidate();
        layer->Show(ESceneList::SHOW, false);
    }
    auto own = m_backlogLayers.find(m_stage->CurrentMessageLayerName());
    if (own != m_backlogLayers.end() && own->second.first && !own->second.second.empty())
        m_stage->FadeLayer(own->second.second, false);
    if (m_hooks.closeBacklog) m_hooks.closeBacklog();
}

CGlyphInfo& CVelmora::GlyphInfo() { return m_glyphs[m_stage->CurrentMessageLayerName()]; }

void CVelmora::ShowGlyph() {
    if (m_caret.clickWaitByWait || !m_shownGlyph.empty()) return;
    CGlyphInfo& info = GlyphInfo();
    bool page = false;
    if (const CLoadedScript* script = FindScript(m_caret.script)) {
        size_t position = static_cast<size_t>(m_caret.position);
        page = m_caret.position >= 0 && position < script->blocks.size() && script->blocks[position].name == "rp";
    }
    bool configured = page ? info.pageConfigured : info.lineConfigured;
    const std::string& name = page ? info.pageLayer : info.lineLayer;
    if (!configured || name.empty()) return;
    m_shownGlyph = name;
    m_shownGlyphHoming = info.homing;
    if (info.homing)
        m_stage->PlaceHomingGlyph(name, page ? info.pageX : info.lineX, page ? info.pageY : info.lineY);
    else
        m_stage->SetLayerVisible(name, true);
}

void CVelmora::RemoveGlyph() {
    m_caret.clickWaitByWait = false;
    if (m_shownGlyph.empty()) return;
    if (m_shownGlyphHoming)
        m_stage->ReturnHomingGlyph(m_shownGlyph);
    else
        m_stage->SetLayerVisible(m_shownGlyph, false);
    m_shownGlyph.clear();
}

}  // namespace velmora
