// Auto mode, skips, hiding the message windows, the backlog, and the
// click-wait glyph.
#include "engine/velmora.h"

namespace velmora {

void CVelmora::SetAutoMode(bool on, bool forced) {
    if (on && !auto_mode_allowed_ && !forced) return;
    if (on == auto_mode_) return;
    auto_mode_ = on;
    auto indicator = auto_mode_indicators_.find(stage_->CurrentMessageLayerName());
    if (indicator != auto_mode_indicators_.end() && indicator->second.first && !indicator->second.second.empty())
        stage_->SetLayerVisible(indicator->second.second, on);
    variables_.SetInt("s.status.automode", on ? 1 : 0);
    if (!on && caret_.status == STATUS_CLICK_WAIT) caret_.waitUntil = 0;
    RunSlot(on ? EVENT_AUTOMODE_IN : EVENT_AUTOMODE_OUT);
}

void CVelmora::SetAutoModeAllowed(bool allowed) {
    auto_mode_allowed_ = allowed;
    if (!allowed) SetAutoMode(false, false);
}

void CVelmora::SetCommandSkip(bool on, bool forced) {
    if (on && !skip_allowed_ && !forced) return;
    if (on == command_skip_) return;
    command_skip_ = on;
    variables_.SetInt("s.status.commandskip", on ? 1 : 0);
    RunSlot(on ? EVENT_COMMANDSKIP_IN : EVENT_COMMANDSKIP_OUT);
}

void CVelmora::SetControlSkip(bool on, bool forced) {
    if (on && !skip_allowed_ && !forced) return;
    if (on == control_skip_) return;
    control_skip_ = on;
    variables_.SetInt("s.status.controlskip", on ? 1 : 0);
    RunSlot(on ? EVENT_CONTROLSKIP_IN : EVENT_CONTROLSKIP_OUT);
}

void CVelmora::SetSkipAllowed(bool allowed) {
    skip_allowed_ = allowed;
    if (!allowed) {
        SetCommandSkip(false, false);
        SetControlSkip(false, false);
    }
}

void CVelmora::EnterHide() {
    SetStatus(STATUS_HIDDEN);
    stage_->SuspendEvents(true);
    for (const std::string& name : hide_layers_) stage_->FadeLayer(name, false);
    if (IMessageLayer* layer = stage_->CurrentMessageLayer()) {
        layer->DisableLinks();
        layer->FinishShowAndInvalidate();
        layer->Show(ESceneList::HIDE, false);
    }
    RemoveGlyph();
}

void CVelmora::LeaveHide() {
    Resume();
    stage_->SuspendEvents(false);
    for (const std::string& name : hide_layers_) stage_->FadeLayer(name, true);
    if (IMessageLayer* layer = stage_->CurrentMessageLayer()) {
        layer->EnableLinks();
        layer->FinishShowAndInvalidate();
        layer->Show(ESceneList::SHOW, false);
    }
}

bool CVelmora::EnterBacklog() {
    // Without a backlog there is nothing to open.
    if (!hooks_.openBacklog || hooks_.openBacklog(backlog_layer_)) return true;
    SetStatus(STATUS_BACKLOG);
    stage_->SuspendEvents(true);
    for (const std::string& name : backlog_hide_layers_) stage_->FadeLayer(name, false);
    if (IMessageLayer* layer = stage_->CurrentMessageLayer()) {
        layer->DisableLinks();
        layer->FinishShowAndInvalidate();
        layer->Show(ESceneList::HIDE, false);
    }
    RemoveGlyph();
    auto own = backlog_layers_.find(stage_->CurrentMessageLayerName());
    if (own != backlog_layers_.end() && own->second.first && !own->second.second.empty())
        stage_->FadeLayer(own->second.second, true);
    return false;
}

void CVelmora::LeaveBacklog() {
    Resume();
    stage_->SuspendEvents(false);
    for (const std::string& name : backlog_hide_layers_) stage_->FadeLayer(name, true);
    if (IMessageLayer* layer = stage_->CurrentMessageLayer()) {
        layer->EnableLinks();
        layer->FinishShowAndInvalidate();
        layer->Show(ESceneList::SHOW, false);
    }
    auto own = backlog_layers_.find(stage_->CurrentMessageLayerName());
    if (own != backlog_layers_.end() && own->second.first && !own->second.second.empty())
        stage_->FadeLayer(own->second.second, false);
    if (hooks_.closeBacklog) hooks_.closeBacklog();
}

CGlyphInfo& CVelmora::GlyphInfo() { return glyphs_[stage_->CurrentMessageLayerName()]; }

void CVelmora::ShowGlyph() {
    if (caret_.clickWaitByWait || !shown_glyph_.empty()) return;
    CGlyphInfo& info = GlyphInfo();
    bool page = false;
    if (const CLoadedScript* script = FindScript(caret_.script)) {
        size_t position = static_cast<size_t>(caret_.position);
        page = caret_.position >= 0 && position < script->blocks.size() && script->blocks[position].name == "rp";
    }
    bool configured = page ? info.pageConfigured : info.lineConfigured;
    const std::string& name = page ? info.pageLayer : info.lineLayer;
    if (!configured || name.empty()) return;
    shown_glyph_ = name;
    shown_glyph_homing_ = info.homing;
    if (info.homing)
        stage_->PlaceHomingGlyph(name, page ? info.pageX : info.lineX, page ? info.pageY : info.lineY);
    else
        stage_->SetLayerVisible(name, true);
}

void CVelmora::RemoveGlyph() {
    caret_.clickWaitByWait = false;
    if (shown_glyph_.empty()) return;
    if (shown_glyph_homing_)
        stage_->ReturnHomingGlyph(shown_glyph_);
    else
        stage_->SetLayerVisible(shown_glyph_, false);
    shown_glyph_.clear();
}

}  // namespace velmora
