// The engine's side of the stage's tags: waits, records and messages.
#pragma once

#include "stage/stage_host.h"

namespace velmora {

// A forward declaration is enough for the reference, and engine/velmora.h needs this header
// complete for its CStageHost member.
class CVelmora;

class CStageHost : public IStageHost {
public:
    // The engine builds this host just before its stage member, so nothing may be called on the
    // engine from here.
    explicit CStageHost(CVelmora& engine) : m_engine(engine) {}

    std::string Where(const CScriptBlock& block) const override;
    std::string ToUtf8(std::string_view text) const override;
    bool IsDebugMode() const override;
    bool IsFastForward() const override;
    std::string SaveDirectory() const override;
    void ReplaceRecord(const std::string& id, const CScriptBlock& block) override;
    void AppendRecord(const std::string& id, const CScriptBlock& block) override;
    void EraseRecord(const std::string& id) override;
    void RemoveRecords(const std::string& id, const std::string& tag) override;
    void RecordById(const CScriptBlock& block, std::span<const std::string> matchKeys, bool append) override;
    void RemoveById(const std::string& id, const std::string& tag, const std::map<std::string, std::string>& match,
                    bool all) override;
    // The caller must check for null, which stands for an unknown type, and must not free the
    // list.
    std::list<CTweenInfo>* SceneTweens(const std::string& type) override;
    void WaitForTween() override;
    void EndTweenWait() override;
    void WaitOneFrame() override;
    void WaitForTransition(bool skippable) override;
    // Pairs with WaitForTransition, whichever way skippable was given, since it accepts both
    // statuses that call can set.
    void ResumeAfterTransition() override;
    void RunEventAction(const CScriptBlock& action) override;
    void OnLayerEvent(int kind, bool force, const CScriptBlock& action) override;
    std::string CurrentScript() const override;

private:
    // Not owned; the host is a member of this same engine.
    CVelmora& m_engine;
};

}  // namespace velmora
