// The stage: owns the renderer front, the image loaders and surface cache,
// the layer tree's root, the transition objects, the message layers, the
// widgets and the side areas, and composes each frame from them.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "file/file_factory.h"
#include "graphics/gl/gl_renderer.h"
#include "graphics/graphic_loader.h"
#include "graphics/graphic_renderer.h"
#include "graphics/surface_manager.h"
#include "layer/tween/tween_set.h"
#include "layer/velmora_layer.h"
#include "stage/engine_stage.h"
#include "stage/layer_info.h"
#include "stage/stage_layout.h"
#include "stage/stage_services.h"

namespace velmora {

class CStage;
class CLayerTags;
class CLayerEventTags;

struct SStageOptions {
    IRenderWindow* window = nullptr;
    // Told the inverse of the screen mapping on every layout; null means the
    // process-wide input object.
    IStageInput* input = nullptr;
    // Opens image files; null means the game's files (plain and packed).
    std::shared_ptr<IFileFactory> fileFactory;
    // Makes message layers; null means text layers on the game's fonts.
    MessageLayerFactory messageLayers;
    // Makes the movie player, which draws through the stage's renderer;
    // null means none.
    std::function<std::unique_ptr<IMoviePlayer>(CStage& stage)> moviePlayer;
    // Settings of the OpenGL renderer (a hidden window for tests).
    CGlRenderer::SOptions gl;
};

// A transition between the fore and back pages: the captured old picture,
// the rule picture and the mask made from it.
struct STransition {
    std::shared_ptr<ILayer> layer;
    std::shared_ptr<ISurface> surface;
    std::shared_ptr<ISurface> mask;
    std::shared_ptr<ISurface> rule = std::make_shared<CSurface>();
    // 0 none, 1 cross-fade, 2 rule.
    int state = 0;
    int threshold = 0;
    int vague = 32;
    bool capturePending = true;
};

// The bars beside the game picture when the window's shape differs from
// the game's, and the picture tiled on them.
struct SSideAreas {
    bool cut = false;
    std::shared_ptr<ILayer> layerA, layerB;
    std::shared_ptr<ISurface> surface;
    std::shared_ptr<ISurface> picture;
    float x = 0.0f, y = 0.0f;
};

class CStage : public IEngineStage {
public:
    struct SMessageLayerEntry {
        std::shared_ptr<CTextLayer> layer;
        bool attached = false;
    };
    using MessageLayerMap = std::map<std::string, SMessageLayerEntry>;
    using WidgetMap = std::map<std::string, std::shared_ptr<IDisplayObject>>;

    // Reads ApplicationArguments ("fsr") and the ini.* settings of the
    // configuration store.
    explicit CStage(SStageOptions options);
    ~CStage() override;
    CStage(const CStage&) = delete;
    CStage& operator=(const CStage&) = delete;

    // IEngineStage
    void Attach(IStageHost& host, const TagRegistrar& registrar) override;
    void Update(uint32_t now) override;
    void Reset(int encoding) override;
    CTextLayer* CurrentMessageLayer() override { return m_currentMessageLayer.get(); }
    std::string CurrentMessageLayerName() const override { return m_currentMessageLayerName; }
    bool HasLayer(const std::string& path) override { return FindLayer(path) != nullptr; }
    void WriteLayerInfo(CVelmoraVariables& vars, const std::string& name, const CScriptBlock& block) override {
        velmora::WriteLayerInfo(*m_root, vars, name, block);
    }
    void SetLayerVisible(const std::string& path, bool visible) override;
    void PlaceHomingGlyph(const std::string& path, int x, int y) override;
    void ReturnHomingGlyph(const std::string& path) override;
    void SuspendEvents(bool suspend) override { m_root->SuspendEvents(suspend); }
    void FadeLayer(const std::string& path, bool in) override;
    void StartFade(std::function<void()> onFinished) override;
    void FinishFade() override;
    // Composes the frame, unless a movie owns the window; the window shows
    // either, so always true. When nothing changed since the last composed
    // frame, the software screen still holds it and is presented again.
    bool Render() override;
    bool IsSoftware() const override { return m_software; }
    // After the window changed size or mode: rebuilds the hardware screen
    // buffer, then lays out again.
    void ResetScreen() override;
    bool SaveFrame(const std::string& path) override;

    void ProcessInput();
    // Fits the game picture into the window's current client size.
    void ResizeLayout();
    // Switches full screen through the installed hook, then ResetScreen.
    void ToggleFullscreen();
    void SetFullscreenHook(std::function<void(bool fullscreen)> hook) { m_fullscreenHook = std::move(hook); }
    bool IsFullscreen() const { return m_fullscreen; }

    void Flip() override;
    void SetThreshold(int threshold) { m_transition.threshold = threshold; }
    // attach > 0 attaches the layer to the tree, < 0 detaches it, 0 keeps it.
    void SelectMessageLayer(const std::string& name, int attach) override;
    std::vector<std::string> AttachedMessageLayers() const override;
    std::shared_ptr<CTextLayer> FindMessageLayer(const std::string& name) const override;
    void SetRootChild(const std::string& name, std::shared_ptr<IDisplayObject> object) override;
    int ScreenWidth() const override { return m_renderer->GetWidth(); }
    int ScreenHeight() const override { return m_renderer->GetHeight(); }
    // Removes the node at path with its subtree; the removed paths are
    // appended to names when given.
    void DeleteLayer(const std::string& path, std::vector<std::string>* names);

    // Accessors for the subsystems that work on the stage.
    const std::shared_ptr<CVelmoraLayer>& GetRootLayer() const { return m_root; }
    ILayerFactory* GetLayerFactory() const { return m_layerFactory; }
    ISurfaceFactory* GetSurfaceFactory() const { return m_surfaceFactory; }
    CGraphicLoaders& GetGraphicLoaders() { return *m_loaders; }
    const std::shared_ptr<CSurfaceManager>& GetSurfaceManager() const { return m_surfaceManager; }
    IFileFactory& GetFileFactory() { return *m_fileFactory; }
    const std::shared_ptr<CGraphicRenderer>& GetRenderer() const { return m_renderer; }
    IRenderWindow* GetWindow() const { return m_window; }
    // The stage's tags; null until Attach.
    CLayerTags* GetLayerTags() const { return m_tags.get(); }

    const std::shared_ptr<ILayer>& GetTransitionLayer() const { return m_transition.layer; }
    int GetTransitionState() const { return m_transition.state; }
    void SetTransitionState(int state) { m_transition.state = state; }
    int GetThreshold() const { return m_transition.threshold; }
    int GetVague() const { return m_transition.vague; }
    void SetVague(int vague) { m_transition.vague = vague; }
    bool IsCapturePending() const { return m_transition.capturePending; }
    void SetCapturePending(bool pending) { m_transition.capturePending = pending; }
    const std::shared_ptr<ISurface>& GetMaskSurface() const { return m_transition.mask; }
    const std::shared_ptr<ISurface>& GetRuleSurface() const { return m_transition.rule; }
    void SetRuleSurface(std::shared_ptr<ISurface> rule) { m_transition.rule = std::move(rule); }
    const std::shared_ptr<ISurface>& GetScreenshotSurface() const { return m_screenshot; }

    const MessageLayerMap& GetMessageLayers() const { return m_messageLayers; }
    std::map<std::string, CTweenSet>& GetMessageLayerTweens() { return m_messageLayerTweens; }
    const std::shared_ptr<CTextLayer>& GetCurrentMessageLayer() const { return m_currentMessageLayer; }
    WidgetMap& GetWidgets() { return m_widgets; }
    // Drawn above everything but the side areas and given no input by the
    // stage (the text field and the modal dialog), in name order; null
    // removes one.
    void SetOverlay(const std::string& name, std::shared_ptr<IDisplayObject> overlay);
    // A text layer on the game's fonts in the stage's encoding, outside the
    // registry of message layers.
    std::shared_ptr<CTextLayer> CreateTextLayer() { return MakeMessageLayer(); }

    int GetGameWidth() const { return m_gameWidth; }
    int GetGameHeight() const { return m_gameHeight; }
    float GetScale() const { return m_scale; }
    float GetSideX() const { return m_side.x; }
    float GetSideY() const { return m_side.y; }
    const CMatrix2D& GetScreenMatrix() const { return m_screenMatrix; }
    int GetEncoding() const { return m_encoding; }

    IMoviePlayer* GetMoviePlayer() const { return m_moviePlayer.get(); }
    void SetMoviePlayer(std::unique_ptr<IMoviePlayer> player) { m_moviePlayer = std::move(player); }

    const std::shared_ptr<ILayer>& GetSideLayerA() const { return m_side.layerA; }
    const std::shared_ptr<ILayer>& GetSideLayerB() const { return m_side.layerB; }
    const std::shared_ptr<ISurface>& GetSideSurface() const { return m_side.surface; }
    const std::shared_ptr<ISurface>& GetSidePicture() const { return m_side.picture; }

private:
    void BuildRenderer();
    std::shared_ptr<CTextLayer> MakeMessageLayer();
    void AttachMessageLayer(const std::string& name, const std::shared_ptr<CTextLayer>& layer);
    void TransitionStep();
    // True when the frame to come may differ from the last composed one;
    // restarts every comparison from now.
    bool TakeFrameChange();
    void StopMessageLayerTweens();
    // The node at path; null for the empty path and for names not found.
    std::shared_ptr<CVelmoraLayer> FindLayer(const std::string& path) const;

    SStageOptions m_options;
    IRenderWindow* m_window = nullptr;
    std::unique_ptr<IStageInput> m_defaultInput;
    std::shared_ptr<CGraphicRenderer> m_renderer = std::make_shared<CGraphicRenderer>();
    ILayerFactory* m_layerFactory = nullptr;
    ISurfaceFactory* m_surfaceFactory = nullptr;
    std::shared_ptr<IFileFactory> m_fileFactory;
    std::unique_ptr<CGraphicLoaders> m_loaders;
    std::shared_ptr<CSurfaceManager> m_surfaceManager;
    std::shared_ptr<CVelmoraLayer> m_root;

    STransition m_transition;

    int m_encoding = 0;
    MessageLayerMap m_messageLayers;
    std::map<std::string, CTweenSet> m_messageLayerTweens;
    std::shared_ptr<CTextLayer> m_currentMessageLayer;
    std::string m_currentMessageLayerName;
    WidgetMap m_widgets;
    WidgetMap m_overlays;
    // The homing click-wait glyph while it is shown at the end of the text:
    // out of the tree, inside a holder that the message layer places.
    std::shared_ptr<CVelmoraLayer> m_glyphHolder;
    std::shared_ptr<CVelmoraLayer> m_glyphNode;

    float m_scale = 1.0f;
    bool m_software = false;
    bool m_fullscreen = false;
    std::function<void(bool)> m_fullscreenHook;
    std::unique_ptr<IMoviePlayer> m_moviePlayer;
    CMatrix2D m_identityMatrix;
    CMatrix2D m_screenMatrix;
    SSideAreas m_side;
    std::shared_ptr<ISurface> m_screenshot = std::make_shared<CSurface>();
    int m_gameWidth = 0, m_gameHeight = 0;
    int m_clearCount = 2;
    // The software screen still holds the last composed frame: an unchanged
    // frame presents it again without composing.
    bool m_pictureKept = false;
    CDrawnList m_drawnParts;
    struct SFrameKey {
        int width = 0, height = 0;
        CMatrix2D screen;
        int transition = 0;
        bool operator==(const SFrameKey&) const = default;
    } m_drawnKey;
    // Last: the tags go before what they work on.
    std::unique_ptr<CLayerTags> m_tags;
    std::unique_ptr<CLayerEventTags> m_eventTags;
};

}  // namespace velmora
