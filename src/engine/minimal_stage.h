// A stage without drawing or layer tree: message layers without fonts, so
// their text takes no room and draws nothing.
// The engine runs on it when it is made without a stage (tests).
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

#include "stage/engine_stage.h"
#include "text/text_layer.h"

namespace velmora {

class CMinimalStage : public IEngineStage {
public:
    CMinimalStage() { Reset(0); }

    void Attach(IStageHost&, const TagRegistrar&) override {}
    void Update(uint32_t now) override;
    void Reset(int encoding) override;
    CTextLayer* CurrentMessageLayer() override { return m_layers.at(m_current).get(); }
    std::string CurrentMessageLayerName() const override { return m_current; }
    void SelectMessageLayer(const std::string& name, int attach) override;
    std::vector<std::string> AttachedMessageLayers() const override;
    std::shared_ptr<CTextLayer> FindMessageLayer(const std::string& name) const override {
        auto it = m_layers.find(name);
        return it == m_layers.end() ? nullptr : it->second;
    }

    bool HasLayer(const std::string&) override { return false; }
    void WriteLayerInfo(CVelmoraVariables&, const std::string&, const CScriptBlock&) override {}
    void SetLayerVisible(const std::string&, bool) override {}
    void PlaceHomingGlyph(const std::string&, int, int) override {}
    void ReturnHomingGlyph(const std::string&) override {}
    void SuspendEvents(bool) override {}
    void FadeLayer(const std::string&, bool) override {}
    // Timed on the frame clock, as there is no picture to fade.
    void StartFade(std::function<void()> onFinished) override;
    void FinishFade() override;
    void Flip() override {}

    bool Render() override { return false; }
    bool IsSoftware() const override { return false; }
    void ResetScreen() override {}
    bool SaveFrame(const std::string&) override { return true; }

private:
    std::map<std::string, std::shared_ptr<CTextLayer>> m_layers;
    std::set<std::string> m_attached;
    std::string m_current;
    uint32_t m_now = 0;
    uint32_t m_fadeEnd = 0;
    std::function<void()> m_fadeFinished;
};

}  // namespace velmora
