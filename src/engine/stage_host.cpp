/*
 * Turns the stage's requests into changes of the engine's status, save records and tween lists.
 * Waits are engine statuses: a tween, a one-frame wait or a transition sets one, and the matching
 * end call leaves it only if that status is still in force. Actions go through the engine's layer
 * events, which run them at once or keep them until the engine resumes.
 */
#include "engine/stage_host.h"

#include <string_view>
#include <utility>

#include "engine/velmora.h"
#include "platform/dynamic_variables.h"

namespace velmora {

std::string CStageHost::Where(const CScriptBlock& block) const { return m_engine.Where(block); }

std::string CStageHost::ToUtf8(std::string_view text) const { return m_engine.ToUtf8(text); }

bool CStageHost::IsDebugMode() const { return m_engine.LogSink().GetMode() != 0; }

bool CStageHost::IsFastForward() const { return m_engine.IsFastForward(); }

std::string CStageHost::SaveDirectory() const { return CDynamicVariables::Instance().GetString("SaveDataPath"); }

void CStageHost::ReplaceRecord(const std::string& id, const CScriptBlock& block) {
    m_engine.SaveData().recordsById[id] = {block};
}

void CStageHost::AppendRecord(const std::string& id, const CScriptBlock& block) {
    m_engine.SaveData().recordsById[id].push_back(block);
}

void CStageHost::EraseRecord(const std::string& id) { m_engine.SaveData().recordsById.erase(id); }

void CStageHost::RemoveRecords(const std::string& id, const std::string& tag) {
    // An empty match with all set leaves id and tag as the only conditions passed on.
    m_engine.SaveData().RemoveById(id, tag, {}, true);
}

void CStageHost::RecordById(const CScriptBlock& block, std::span<const std::string> matchKeys, bool append) {
    m_engine.SaveData().RecordById(block, matchKeys, append);
}

void CStageHost::RemoveById(const std::string& id, const std::string& tag,
                            const std::map<std::string, std::string>& match, bool all) {
    m_engine.SaveData().RemoveById(id, tag, match, all);
}

// Returns a pointer into the engine's own lists, so the caller edits them in place. The scene
// lists belong to the current message layer and are made on first use; an unknown type gives null.
std::list<CTweenInfo>* CStageHost::SceneTweens(const std::string& type) {
    static const std::pair<std::string_view, ESceneList> kLists[] = {
        {"in", ESceneList::IN}, {"out", ESceneList::OUT}, {"show", ESceneList::SHOW}, {"hide", ESceneList::HIDE}};
    for (const auto& [name, list] : kLists)
        if (type == name) return m_engine.SceneTweens(list, m_engine.Stage().CurrentMessageLayerName());
    static const std::pair<std::string_view, CBackLog::ETweenList> kBacklogLists[] = {
        {"backlog_down_in", CBackLog::DOWN_IN},
        {"backlog_down_out", CBackLog::DOWN_OUT},
        {"backlog_up_in", CBackLog::UP_IN},
        {"backlog_up_out", CBackLog::UP_OUT}};
    for (const auto& [name, list] : kBacklogLists)
        if (type == name) return &m_engine.Backlog().Tweens(list);
    return nullptr;
}

void CStageHost::WaitForTween() { m_engine.SetStatus(STATUS_WAITING); }

void CStageHost::EndTweenWait() {
    // Only the wait the tween started is ended; any other status stays.
    if (m_engine.GetStatus() == STATUS_WAITING) m_engine.SetStatus(STATUS_RUNNING);
}

void CStageHost::WaitOneFrame() {
    // The deadline must be on the caret before anything looks at the wait; entering STATUS_WAITING
    // does not clear it, while STATUS_RUNNING would.
    m_engine.Caret().waitUntil = WaitDeadline(m_engine.Now());
    m_engine.SetStatus(STATUS_WAITING);
}

void CStageHost::WaitForTransition(bool skippable) { m_engine.SetStatus(skippable ? STATUS_FADE : STATUS_WAITING); }

// Goes back to the status before the transition and runs the actions deferred meanwhile, which
// EndTweenWait does not do. A status set by something else in between is left alone.
void CStageHost::ResumeAfterTransition() {
    const int status = m_engine.GetStatus();
    if (status == STATUS_FADE || status == STATUS_WAITING) m_engine.Resume();
}

// Kind -1 is neither click nor rollover. Going through OnLayerEvent rather than RunEventAction
// lets the action wait while, say, a fade is running.
void CStageHost::RunEventAction(const CScriptBlock& action) { m_engine.OnLayerEvent(-1, true, action); }

void CStageHost::OnLayerEvent(int kind, bool force, const CScriptBlock& action) {
    m_engine.OnLayerEvent(kind, force, action);
}

std::string CStageHost::CurrentScript() const { return m_engine.Caret().script; }

}  // namespace velmora
