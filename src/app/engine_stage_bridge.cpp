/*
 * Turns the layer tags' requests into changes on the engine: edits of the save data's records,
 * lookups of tween lists, and status changes that hold or resume the script. Drawing goes to the
 * port and text to the minimal stage. Attach has to come before any of these requests, because
 * m_engine is null until then.
 */
#include "app/engine_stage_bridge.h"

#include <string_view>
#include <utility>

#include "platform/dynamic_variables.h"

namespace velmora {

CEngineStageBridge::CEngineStageBridge(IRenderWindow* window) : m_port(MakeStagePort(window)) {}

CEngineStageBridge::~CEngineStageBridge() {
    // Tweens still registered must not call into a gone engine.
    m_tags.reset();
}

void CEngineStageBridge::Attach(CVelmora& engine) {
    m_engine = &engine;
    m_tags = m_port->MakeLayerTags(*this);
    m_tags->Register([&engine](const std::string& name, CLayerTags::Handler handler) {
        engine.Tags().Register(name, std::move(handler));
    });
    // The hooks keep a bare pointer, so they may run only while this bridge lives and m_tags is
    // not replaced.
    CLayerTags* tags = m_tags.get();
    engine.Hooks().startFade = [tags](std::function<void()> onFinished) { tags->StartStageFade(std::move(onFinished)); };
    engine.Hooks().finishFade = [tags] { tags->FinishFade(); };
}

void CEngineStageBridge::Reset(int encoding) {
    m_port->Reset(encoding);
    m_text.Reset(encoding);
    // Ends the life of every list SceneTweens handed out from this map.
    m_backlogTweens.clear();
}

bool CEngineStageBridge::IsDebugMode() const { return m_engine->LogSink().GetMode() != 0; }

std::string CEngineStageBridge::SaveDirectory() const {
    return CDynamicVariables::Instance().GetString("SaveDataPath");
}

void CEngineStageBridge::ReplaceRecord(const std::string& id, const CScriptBlock& block) {
    m_engine->SaveData().recordsById[id] = {block};
}

void CEngineStageBridge::AppendRecord(const std::string& id, const CScriptBlock& block) {
    m_engine->SaveData().recordsById[id].push_back(block);
}

void CEngineStageBridge::EraseRecord(const std::string& id) { m_engine->SaveData().recordsById.erase(id); }

void CEngineStageBridge::RemoveRecords(const std::string& id, const std::string& tag) {
    m_engine->SaveData().RemoveById(id, tag, {}, true);
}

// "in" yields the engine's IN list for the current message layer. An unlisted type gets its own
// list here, created empty on first use; adding further types leaves earlier pointers valid, as
// map nodes do not move.
std::list<CTweenInfo>* CEngineStageBridge::SceneTweens(const std::string& type) {
    static const std::pair<std::string_view, ESceneList> kLists[] = {
        {"in", ESceneList::IN}, {"out", ESceneList::OUT}, {"show", ESceneList::SHOW}, {"hide", ESceneList::HIDE}};
    for (const auto& [name, list] : kLists)
        if (type == name) return m_engine->SceneTweens(list, m_text.CurrentMessageLayerName());
    return &m_backlogTweens[type];
}

void CEngineStageBridge::WaitForTween() { m_engine->SetStatus(STATUS_WAITING); }

void CEngineStageBridge::EndTweenWait() {
    // Only the wait the tween started is ended; any other status stays.
    if (m_engine->GetStatus() == STATUS_WAITING) m_engine->SetStatus(STATUS_RUNNING);
}

void CEngineStageBridge::WaitOneFrame() {
    const uint32_t now = m_engine->Now();
    // The deadline is the current time, but at clock 0 it becomes 1, so zero is not stored.
    m_engine->Caret().waitUntil = now == 0 ? 1 : now;
    m_engine->SetStatus(STATUS_WAITING);
}

void CEngineStageBridge::WaitForTransition(bool skippable) {
    m_engine->SetStatus(skippable ? STATUS_FADE : STATUS_WAITING);
}

void CEngineStageBridge::ResumeAfterTransition() {
    const int status = m_engine->GetStatus();
    // These are the two statuses WaitForTransition can set; under any other, a finishing
    // transition leaves the engine alone.
    if (status == STATUS_FADE || status == STATUS_WAITING) m_engine->Resume();
}

void CEngineStageBridge::RunEventAction(const CScriptBlock& action) { m_engine->OnLayerEvent(-1, true, action); }

}  // namespace velmora
