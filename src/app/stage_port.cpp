/*
 * Forwards the bridge's calls to one stage, which the port creates and owns. Layers are addressed
 * by path, and each call that takes a layer path looks it up afresh below the root layer, so the
 * port keeps no layer between calls. A path that names no layer leaves the stage as it is. Fades
 * are handed to the layer as tweens, so FadeLayer returns before the fade has run.
 */
#include "app/stage_port.h"

#include <vector>

#include "graphics/png_loader.h"
#include "stage/stage.h"
#include "stage/layer_tags.h"
#include "layer/tween/int_tween.h"
#include "layer/tween/tween_property.h"
#include "layer/tween/tween_registry.h"
#include "platform/file_system.h"

namespace velmora {

namespace {

constexpr int kLayerFadeTime = 1000;

class CStagePort : public IStagePort {
public:
    explicit CStagePort(IRenderWindow* window) {
        SStageOptions options;
        options.window = window;
        m_stage = std::make_unique<CStage>(std::move(options));
    }

    void ProcessInput() override { m_stage->ProcessInput(); }
    void Reset(int encoding) override { m_stage->Reset(encoding); }
    bool HasLayer(const std::string& path) override { return Find(path) != nullptr; }
    void SetLayerVisible(const std::string& path, bool visible) override {
        if (auto node = Find(path)) node->SetVisible(visible);
    }
    void SuspendEvents(bool suspend) override { m_stage->GetRootLayer()->SuspendEvents(suspend); }
    void FadeLayer(const std::string& path, bool in) override {
        auto node = Find(path);
        if (!node) return;
        // A fade-in needs the layer shown first, or the tween would run unseen. A fade-out leaves
        // the layer visible at alpha 0, since nothing here hides it afterwards.
        if (in) node->SetVisible(true);
        // The setter holds the layer weakly, so a pending tween does not keep a removed layer
        // alive.
        auto tween = std::make_unique<CIntTween>(
            MakePropertySetter(std::weak_ptr<CVelmoraLayer>(node), TWEEN_ALPHA), in ? 0 : 255, in ? 255 : 0,
            kLayerFadeTime, 0);
        node->AddTween(TweenRegistry().RegisterTween(std::move(tween)));
    }
    bool Render() override {
        m_stage->Render();
        return true;
    }
    bool IsSoftware() const override { return m_stage->IsSoftware(); }
    void ResetScreen() override { m_stage->ResetScreen(); }
    bool SaveFrame(const std::string& path) override {
        CSurface frame;
        m_stage->GetRenderer()->Capture(frame);
        std::vector<uint8_t> png;
        // Both steps report failure as true, so a failed encode returns before anything is written
        // to path.
        if (CPng::Save(frame, png, -1)) return true;
        return platform::WriteFileAtomically(path, png);
    }
    std::unique_ptr<CLayerTags> MakeLayerTags(ILayerTagHost& host) override {
        return std::make_unique<CLayerTags>(*m_stage, host);
    }

private:
    std::shared_ptr<CVelmoraLayer> Find(const std::string& path) const {
        return path.empty() ? nullptr : m_stage->GetRootLayer()->FindChild(path);
    }

    std::unique_ptr<CStage> m_stage;
};

}  // namespace

std::unique_ptr<IStagePort> MakeStagePort(IRenderWindow* window) { return std::make_unique<CStagePort>(window); }

}  // namespace velmora
