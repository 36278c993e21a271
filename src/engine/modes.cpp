// Auto mode, skips, hiding the message windows, the backlog, and the
// click-wait glyph.
#include "engine/velmora.h"

namespace velmora {

void CVelmora::SetAutoMode(bool on, bool forced) {
    // Switching off is not held back by this test; forced overrides it for switching on.
    if (on && !m_modes.autoModeAllowed && !forced) return;
    // Without a change no event runs, so callers may repeat a call freely.
    if (on == m_modes.autoMode) return;
    m_modes.autoMode = on;
    auto indicator = m_modeSettings.autoModeIndicators.find(m_stage->CurrentMessageLayerName());
    if (indicator != m_modeSettings.autoModeIndicators.end() && indicator->second.first &&
        !indicator->second.second.empty())
        m_stage->SetLayerVisible(indicator->second.second, on);
    m_variables.SetInt("s.status.automode", on ? 1 : 0);
    // Drops the deadline that RunWaitStatus set for auto mode, or the click wait would still end
    // by itself.
    if (!on && m_caret.status == STATUS_CLICK_WAIT) m_caret.waitUntil = 0;
    // Last, so the event's action finds the flag, the indicator and the variable already changed.
    RunSlot(on ? EVENT_AUTOMODE_IN : EVENT_AUTOMODE_OUT);
}

void CVelmora::SetAutoModeAllowed(bool allowed) {
    m_modes.autoModeAllowed = allowed;
    // Withdrawing permission also ends a mode that is on, even one that was forced.
    if (!allowed) SetAutoMode(false, false);
}

// Follows the same rules as SetAutoMode. RunAlreadyReadStep calls it to stop at unread text.
void CVelmora::SetCommandSkip(bool on, bool forced) {
    if (on && !m_modes.skipAllowed && !forced) return;
    if (on == m_modes.commandSkip) return;
    m_modes.commandSkip = on;
    m_variables.SetInt("s.status.commandskip", on ? 1 : 0);
    RunSlot(on ? EVENT_COMMANDSKIP_IN : EVENT_COMMANDSKIP_OUT);
}

void CVelmora::SetControlSkip(bool on, bool forced) {
    if (on && !m_modes.skipAllowed && !forced) return;
    if (on == m_modes.controlSkip) return;
    m_modes.controlSkip = on;
    m_variables.SetInt("s.status.controlskip", on ? 1 : 0);
    RunSlot(on ? EVENT_CONTROLSKIP_IN : EVENT_CONTROLSKIP_OUT);
}

// One permission covers both skips. Allowing them again does not switch either back on.
void CVelmora::SetSkipAllowed(bool allowed) {
    m_modes.skipAllowed = allowed;
    if (!allowed) {
        SetCommandSkip(false, false);
        SetControlSkip(false, false);
    }
}

// Stops input to the layers, fades the listed ones out and completes the text before it is hidden,
// so no half-shown page is left behind. LeaveHide undoes these steps over the same list.
void CVelmora::EnterHide() {
    SetStatus(STATUS_HIDDEN);
    m_stage->SuspendEvents(true);
    for (const std::string& name : m_hideBacklog.hideLayers) m_stage->FadeLayer(name, false);
    if (CTextLayer* layer = m_stage->CurrentMessageLayer()) {
        layer->DisableLinks();
        layer->FinishShowAndInvalidate();
        ShowText(*layer, ESceneList::HIDE, false);
    }
    RemoveGlyph();
}

void CVelmora::LeaveHide() {
    // Goes back to the wait that was interrupted. The glyph is not restored here; RunWaitStatus
    // shows it again when it next polls a click wait.
    Resume();
    m_stage->SuspendEvents(false);
    for (const std::string& name : m_hideBacklog.hideLayers) m_stage->FadeLayer(name, true);
    if (CTextLayer* layer = m_stage->CurrentMessageLayer()) {
        layer->EnableLinks();
        layer->FinishShowAndInvalidate();
        ShowText(*layer, ESceneList::SHOW, false);
    }
}

// Returns true if the backlog did not open, false if it did. The hook is asked before the status
// changes, so a refusal leaves the screen as it was.
bool CVelmora::EnterBacklog() {
    // Without a backlog there is nothing to open.
    if (!m_hooks.openBacklog || m_hooks.openBacklog(m_hideBacklog.backlogLayer)) return true;
    SetStatus(STATUS_BACKLOG);
    m_stage->SuspendEvents(true);
    for (const std::string& name : m_hideBacklog.backlogHideLayers) m_stage->FadeLayer(name, false);
    if (CTextLayer* layer = m_stage->CurrentMessageLayer()) {
        layer->DisableLinks();
        layer->FinishShowAndInvalidate();
        ShowText(*layer, ESceneList::HIDE, false);
    }
    RemoveGlyph();
    // The current message layer can have a layer of its own for the backlog, which fades in here
    // and out again in LeaveBacklog. The pair holds a switch and the layer's name.
    auto own = m_hideBacklog.backlogLayers.find(m_stage->CurrentMessageLayerName());
    if (own != m_hideBacklog.backlogLayers.end() && own->second.first && !own->second.second.empty())
        m_stage->FadeLayer(own->second.second, true);
    return false;
}

void CVelmora::LeaveBacklog() {
    Resume();
    m_stage->SuspendEvents(false);
    for (const std::string& name : m_hideBacklog.backlogHideLayers) m_stage->FadeLayer(name, true);
    if (CTextLayer* layer = m_stage->CurrentMessageLayer()) {
        layer->EnableLinks();
        layer->FinishShowAndInvalidate();
        ShowText(*layer, ESceneList::SHOW, false);
    }
    auto own = m_hideBacklog.backlogLayers.find(m_stage->CurrentMessageLayerName());
    if (own != m_hideBacklog.backlogLayers.end() && own->second.first && !own->second.second.empty())
        m_stage->FadeLayer(own->second.second, false);
    // Closed after the status and the layers are back.
    if (m_hooks.closeBacklog) m_hooks.closeBacklog();
}

// Creates a default entry for a layer without settings; nothing is configured in it, so ShowGlyph
// shows nothing.
CGlyphInfo& CVelmora::CurrentGlyphInfo() { return m_glyphs.settings[m_stage->CurrentMessageLayerName()]; }

void CVelmora::ShowGlyph() {
    // RunWaitStatus calls this in each frame of a finished click wait, so a glyph already shown is
    // left alone.
    if (m_caret.clickWaitByWait || !m_glyphs.shown.empty()) return;
    CGlyphInfo& info = CurrentGlyphInfo();
    bool page = false;
    if (const CLoadedScript* script = FindScript(m_caret.script)) {
        // The executor has already stepped past the running block, so this is the one that
        // follows. If it is "rp" the page is about to end and the page glyph is used, otherwise
        // the line glyph.
        size_t position = static_cast<size_t>(m_caret.position);
        page = m_caret.position >= 0 && position < script->blocks.size() && script->blocks[position].name == "rp";
    }
    bool configured = page ? info.pageConfigured : info.lineConfigured;
    const std::string& name = page ? info.pageLayer : info.lineLayer;
    if (!configured || name.empty()) return;
    // The name and the way it was shown are remembered, so RemoveGlyph undoes exactly that even
    // after the settings or the current layer have changed.
    m_glyphs.shown = name;
    m_glyphs.shownHoming = info.homing;
    if (info.homing)
        m_stage->PlaceHomingGlyph(name, page ? info.pageX : info.lineX, page ? info.pageY : info.lineY);
    else
        m_stage->SetLayerVisible(name, true);
}

void CVelmora::RemoveGlyph() {
    // Cleared even when no glyph is shown, so that the next click wait can show one.
    m_caret.clickWaitByWait = false;
    if (m_glyphs.shown.empty()) return;
    if (m_glyphs.shownHoming)
        m_stage->ReturnHomingGlyph(m_glyphs.shown);
    else
        m_stage->SetLayerVisible(m_glyphs.shown, false);
    m_glyphs.shown.clear();
}

}  // namespace velmora
