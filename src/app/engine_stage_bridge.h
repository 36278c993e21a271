// The engine's stage in a full build: the layer tree, renderers and
// transitions of the graphics stage, with the minimal message layers for
// text until the text subsystem brings its own; and the layer, tween and
// screen tags joined to the engine and its save data.
#pragma once

#include <list>
#include <map>
#include <memory>
#include <string>

#include "app/stage_port.h"
#include "engine/velmora.h"
#include "stage/layer_tags.h"

namespace velmora {

class CEngineStageBridge : public IEngineStage, private ILayerTagHost {
public:
    explicit CEngineStageBridge(IRenderWindow* window);
    ~CEngineStageBridge() override;

    // Registers the tags into the engine (replacing their placeholders) and
    // installs the stage-fade hooks. Call once, after the engine is made.
    void Attach(CVelmora& engine);
    // Writes the last composed frame as PNG. True on failure.
    bool SaveFrame(const std::string& path) { return m_port->SaveFrame(path); }
    CLayerTags* Tags() { return m_tags.get(); }

    // IEngineStage
    void Update(uint32_t now) override { m_port->ProcessInput(); }
    void Reset(int encoding) override;
    IMessageLayer* CurrentMessageLayer() override { return m_text.CurrentMessageLayer(); }
    std::string CurrentMessageLayerName() const override { return m_text.CurrentMessageLayerName(); }
    bool HasLayer(const std::string& path) override { return m_port->HasLayer(path); }
    void SetLayerVisible(const std::string& path, bool visible) override { m_port->SetLayerVisible(path, visible); }
    void PlaceHomingGlyph(const std::string&, int, int) override {}
    void ReturnHomingGlyph(const std::string&) override {}
    void SuspendEvents(bool suspend) override { m_port->SuspendEvents(suspend); }
    void FadeLayer(const std::string& path, bool in) override { m_port->FadeLayer(path, in); }
    bool Render() override { return m_port->Render(); }
    bool IsSoftware() const override { return m_port->IsSoftware(); }
    void ResetScreen() override { m_port->ResetScreen(); }

private:
    // ILayerTagHost
    std::string Where(const CScriptBlock& block) const override { return m_engine->Where(block); }
    std::string ToUtf8(std::string_view text) const override { return m_engine->ToUtf8(text); }
    bool IsDebugMode() const override;
    bool IsFastForward() const override { return m_engine->IsFastForward(); }
    std::string SaveDirectory() const override;
    void ReplaceRecord(const std::string& id, const CScriptBlock& block) override;
    void AppendRecord(const std::string& id, const CScriptBlock& block) override;
    void EraseRecord(const std::string& id) override;
    void RemoveRecords(const std::string& id, const std::string& tag) override;
    std::list<CTweenInfo>* SceneTweens(const std::string& type) override;
    void WaitForTween() override;
    void EndTweenWait() override;
    void WaitOneFrame() override;
    void WaitForTransition(bool skippable) override;
    void ResumeAfterTransition() override;
    void RunEventAction(const CScriptBlock& action) override;

    std::unique_ptr<IStagePort> m_port;
    CMinimalStage m_text;
    CVelmora* m_engine = nullptr;
    std::unique_ptr<CLayerTags> m_tags;
    // The backlog's text effect definitions by type, until the backlog holds
    // them; the message layers' lists are the engine's.
    std::map<std::string, std::list<CTweenInfo>> m_backlogTweens;
};

}  // namespace velmora
