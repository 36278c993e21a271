// A stage without drawing or layer tree: message layers that collect text.
// The engine runs on it when it is made without a stage (tests).
#pragma once

#include <map>
#include <string>

#include "stage/engine_stage.h"
#include "text/simple_message_layer.h"

namespace velmora {

class CMinimalStage : public IEngineStage {
public:
    CMinimalStage() { Reset(0); }

    void Attach(IStageHost&, const TagRegistrar&) override {}
    void Update(uint32_t now) override;
    void Reset(int encoding) override;
    IMessageLayer* CurrentMessageLayer() override { return &m_layers[m_current]; }
    std::string CurrentMessageLayerName() const override { return m_current; }
    CSimpleMessageLayer& MessageLayer(const std::string& name) { return m_layers[name]; }

    bool HasLayer(const std::string&) override { return false; }
    void SetLayerVisible(const std::string&, bool) override {}
    void PlaceHomingGlyph(const std::string&, int, int) override {}
    void ReturnHomingGlyph(const std::string&) override {}
    void SuspendEvents(bool) override {}
    void FadeLayer(const std::string&, bool) override {}
    // Timed on the frame clock, as there is no picture to fade.
    void StartFade(std::function<void()> onFinished) override;
    void FinishFade() override;

    bool Render() override { return false; }
    bool IsSoftware() const override { return false; }
    void ResetScreen() override {}
    bool SaveFrame(const std::string&) override { return true; }

private:
    std::map<std::string, CSimpleMessageLayer> m_layers;
    std::string m_current;
    uint32_t m_now = 0;
    uint32_t m_fadeEnd = 0;
    std::function<void()> m_fadeFinished;
};

}  // namespace velmora
