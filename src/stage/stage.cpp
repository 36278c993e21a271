/*
 * Builds the renderer, loaders, surface cache and layer tree, then takes input and composes frames
 * from them. The tree has a fore page on show and a back page being prepared; a transition
 * captures the back page and draws it over the fore page until Flip commits it. ResizeLayout
 * derives the screen matrix that drawing and input share, so both follow the window together.
 * Message layers live in a registry of their own, and the stage draws only those not attached to
 * the tree. The script tags exist only after Attach.
 */
#include "stage/stage.h"

#include <vector>

#include "graphics/gl/gl_surface.h"
#include "graphics/picture_loaders.h"
#include "graphics/png_loader.h"
#include "graphics/soft/soft_renderer.h"
#include "input/input.h"
#include "layer/gl/gl_layer.h"
#include "layer/layer.h"
#include "layer/tween/int_tween.h"
#include "layer/tween/tween_property.h"
#include "layer/tween/tween_registry.h"
#include "platform/dynamic_variables.h"
#include "platform/file_system.h"
#include "stage/layer_event_tags.h"
#include "stage/layer_tags.h"
#include "text/font_sources.h"
#include "text/linkable_text_layer.h"

namespace velmora {

namespace {
constexpr int kLayerFadeTime = 1000;
}  // namespace

void CStageInput::SetScale(float scale) { m_input.SetScale(scale); }
void CStageInput::SetOffset(float x, float y) { m_input.SetOffset(x, y); }

// The order matters: the renderer gives the default sizes and the factories, the factories and
// loaders feed the surface cache, and the cache is needed by the root. The layout and the movie
// player come last because they work on the finished objects.
CStage::CStage(SStageOptions options) : m_options(std::move(options)), m_window(m_options.window) {
    // An input object given by the caller is only borrowed; the fallback is owned by
    // m_defaultInput, and m_options.input points at whichever is in use.
    if (!m_options.input) {
        m_defaultInput = std::make_unique<CStageInput>(CInput::Instance());
        m_options.input = m_defaultInput.get();
    }
    BuildRenderer();

    const CDynamicVariables& config = CDynamicVariables::Instance();
    m_gameWidth = config.GetInt("ini.Width");
    m_gameHeight = config.GetInt("ini.Height");
    m_side.cut = config.GetBool("ini.SideCut");
    // Each dimension falls back on its own: a configured width of 1280 with no height gives 1280
    // by the renderer's height.
    if (m_gameWidth == 0) m_gameWidth = m_renderer->GetWidth();
    if (m_gameHeight == 0) m_gameHeight = m_renderer->GetHeight();

    // Both factories are kept as plain pointers and may be null here. The surface factory gets a
    // fallback below; the layer factory does not, so layers are created only after a check.
    m_layerFactory = m_renderer->GetLayerFactory().get();
    m_surfaceFactory = m_renderer->GetSurfaceFactory().get();
    // Without any renderer the stage still runs on memory surfaces.
    static CSurfaceFactory memorySurfaces;
    if (!m_surfaceFactory) m_surfaceFactory = &memorySurfaces;

    m_fileFactory = m_options.fileFactory ? m_options.fileFactory : std::make_shared<CVelmoraPackFileFactory>();
    m_loaders = std::make_unique<CGraphicLoaders>(*m_fileFactory);
    AddPictureLoaders(*m_loaders);
    m_surfaceManager = std::make_shared<CSurfaceManager>(*m_surfaceFactory, *m_loaders,
                                                         int64_t(config.GetInt("ini.SurfaceCacheSize")));

    m_root = std::make_shared<CVelmoraLayer>(m_surfaceManager);

    if (m_layerFactory) m_transition.layer = m_layerFactory->CreateLayer();
    m_transition.surface = m_surfaceFactory->CreateSurface();
    m_transition.mask = m_surfaceFactory->CreateSurface();
    if (m_transition.layer) m_transition.layer->SetSurface(m_transition.surface);
    // A game size no surface can hold leaves these empty; they draw nothing.
    (void)m_transition.surface->Init(m_gameWidth, m_gameHeight, PIXEL_BITS_24, SURFACE_RENDER_TARGET);
    (void)m_transition.rule->Init(m_gameWidth, m_gameHeight, PIXEL_BITS_8, 0);
    // Init returns true on failure. The 32-bit format is tried only when the 8-bit one fails, and
    // the mask is dropped only when both do; TransitionStep checks for that.
    if (m_transition.mask->Init(m_gameWidth, m_gameHeight, PIXEL_BITS_8, 0) &&
        m_transition.mask->Init(m_gameWidth, m_gameHeight, PIXEL_BITS_32, 0))
        m_transition.mask.reset();

    // Creates the unnamed message layer, detached, so that a current message layer exists from the
    // start.
    SelectMessageLayer(std::string(), 0);

    if (m_layerFactory) {
        m_side.layerA = m_layerFactory->CreateLayer();
        m_side.layerB = m_layerFactory->CreateLayer();
    }
    m_side.surface = m_surfaceFactory->CreateSurface();
    if (m_side.layerA) m_side.layerA->SetSurface(m_side.surface);
    if (m_side.layerB) m_side.layerB->SetSurface(m_side.surface);

    const std::string sidePicture = config.GetString("ini.SidePicture");
    if (!sidePicture.empty()) {
        m_side.picture = std::make_shared<CSurface>();
        // LoadFile returns true on failure; without a picture the bars keep their cleared surface.
        if (m_loaders->LoadFile(*m_side.picture, sidePicture)) m_side.picture.reset();
    }

    ResizeLayout();

    if (m_options.moviePlayer) m_moviePlayer = m_options.moviePlayer(*this);
}

// Offers OpenGL first, unless software is forced, and the software renderer in either case; the
// renderer front picks the active one in Init.
void CStage::BuildRenderer() {
    const CDynamicVariables& config = CDynamicVariables::Instance();
    // The mere presence of the "fsr" argument forces software drawing; its value is not looked at.
    m_software = config.GetMap("ApplicationArguments").count("fsr") != 0 || config.GetBool("ini.ForceSoftwareRender");
    if (!m_software) {
        auto gl = std::make_shared<CGlRenderer>(m_options.gl);
        m_renderer->AddRenderer(gl, std::make_shared<CGlLayerFactory>(gl), std::make_shared<CGlSurfaceFactory>(gl));
    }
    auto soft = std::make_shared<CGdiRenderer>();
    m_renderer->AddRenderer(soft, std::make_shared<CLayerFactory>(soft), std::make_shared<CSurfaceFactory>());
    m_renderer->Init(m_window);
    // Software may also become active when OpenGL was offered, and Render relies on this flag to
    // know whether the screen keeps its picture.
    if (m_renderer->GetActiveRenderer() == soft) m_software = true;
}

CStage::~CStage() {
    // Tweens still registered must not call into a gone engine, nor
    // layer events.
    m_tags.reset();
    m_eventTags.reset();
    StopMessageLayerTweens();
    // These are released here while the renderer and the factories, which are members, still
    // exist.
    m_widgets.clear();
    m_overlays.clear();
    m_moviePlayer.reset();
}

void CStage::StopMessageLayerTweens() {
    for (auto& [name, tweens] : m_messageLayerTweens) tweens.StopAll();
}

void CStage::Attach(IStageHost& host, const TagRegistrar& registrar) {
    m_tags = std::make_unique<CLayerTags>(*this, host);
    m_tags->Register(registrar);
    m_eventTags = std::make_unique<CLayerEventTags>(*this, host);
    m_eventTags->Register(registrar);
}

std::shared_ptr<CVelmoraLayer> CStage::FindLayer(const std::string& path) const {
    return path.empty() ? nullptr : m_root->FindChild(path);
}

void CStage::SetLayerVisible(const std::string& path, bool visible) {
    if (auto node = FindLayer(path)) node->SetVisible(visible);
}

// Takes the glyph's node out of the tree and puts it in a holder that the message layer places
// behind its text. The local pointer keeps the node alive between leaving the tree and being
// stored in m_glyphNode.
void CStage::PlaceHomingGlyph(const std::string& path, int x, int y) {
    auto node = FindLayer(path);
    if (!node || !m_currentMessageLayer) return;
    node->SetX(x);
    node->SetY(y);
    node->SetVisible(true);
    m_glyphHolder = std::make_shared<CVelmoraLayer>(m_surfaceManager);
    m_glyphHolder->SetChild("glyph", node);
    m_glyphHolder->Commit();
    // SetChild changes the back page only; the commit makes the removal visible at once, so the
    // glyph is not drawn in its old place too.
    m_root->SetChild(path, nullptr);
    m_root->Commit();
    m_glyphNode = node;
    m_currentMessageLayer->PlaceAtTextEnd(m_glyphHolder);
}

// Undoes PlaceHomingGlyph. The node does not remember where it came from, so the caller must pass
// the same path again. Without a placed glyph nothing happens.
void CStage::ReturnHomingGlyph(const std::string& path) {
    if (!m_glyphNode) return;
    m_glyphNode->SetVisible(false);
    m_glyphHolder->SetChild("glyph", nullptr);
    m_glyphHolder->Commit();
    if (m_currentMessageLayer) m_currentMessageLayer->PlaceAtTextEnd(nullptr);
    m_root->SetChild(path, m_glyphNode);
    m_glyphHolder.reset();
    m_glyphNode.reset();
}

// Fading in shows the node first and runs its opacity from 0 to 255. Fading out runs from 255 to 0
// and leaves the node marked visible. The tween holds the node weakly, so it does not keep a
// deleted layer alive.
void CStage::FadeLayer(const std::string& path, bool in) {
    auto node = FindLayer(path);
    if (!node) return;
    if (in) node->SetVisible(true);
    auto tween = std::make_unique<CIntTween>(MakePropertySetter(std::weak_ptr<CVelmoraLayer>(node), TWEEN_ALPHA),
                                             in ? 0 : 255, in ? 255 : 0, kLayerFadeTime, 0);
    node->AddTween(TweenRegistry().RegisterTween(std::move(tween)));
}

// Before Attach there are no tags: no fade starts and onFinished is not called.
void CStage::StartFade(std::function<void()> onFinished) {
    if (m_tags) m_tags->StartStageFade(std::move(onFinished));
}

void CStage::FinishFade() {
    if (m_tags) m_tags->FinishFade();
}

bool CStage::SaveFrame(const std::string& path) {
    CSurface frame;
    m_renderer->Capture(frame);
    std::vector<uint8_t> png;
    // True means the encoding failed, and no file is written.
    if (CPng::Save(frame, png, -1)) return true;
    return platform::WriteFileAtomically(path, png);
}

void CStage::Update(uint32_t) {
    ProcessInput();
    if (m_moviePlayer) m_moviePlayer->Update();
}

bool CStage::Render() {
    // A movie that owns the window is drawn by its player.
    if (m_moviePlayer && m_moviePlayer->IsOpen()) {
        m_moviePlayer->Render();
        // The movie has drawn over the window, so the first frame after it must be composed in
        // full.
        m_pictureKept = false;
        return true;
    }
    // Asked on every frame, so that the next frame compares with this one.
    const bool changed = TakeFrameChange();
    m_renderer->RenderStart();
    // Start and end without drawing present the kept picture again. m_pictureKept is set only for
    // software, so OpenGL composes every frame.
    if (!changed && m_pictureKept) {
        m_renderer->RenderEnd();
        return true;
    }
    // A count of 2 clears two frames in a row, one for each buffer of a double-buffered screen.
    // From the third frame on, the screen is cleared only while the root has no children.
    if (m_clearCount > 0) {
        m_renderer->ClearScreen();
        --m_clearCount;
    } else if (m_root->GetChildren().empty()) {
        m_renderer->ClearScreen();
    }
    m_root->Render(m_screenMatrix, 255);
    if (m_transition.state != 0) TransitionStep();
    for (auto& [name, widget] : m_widgets)
        if (widget) widget->Render(m_screenMatrix, 255);
    // Attached layers were already drawn as part of the tree; drawing them here too would show
    // them twice.
    for (auto& [name, entry] : m_messageLayers)
        if (!entry.attached && entry.layer) entry.layer->Render(m_screenMatrix, 255);
    for (auto& [name, overlay] : m_overlays) overlay->Render(m_screenMatrix, 255);
    // The bars are placed in window pixels, hence the identity matrix. Being drawn last, they
    // cover whatever reaches out of the game picture.
    if (m_side.layerA) m_side.layerA->Render(m_identityMatrix, 255);
    if (m_side.layerB) m_side.layerB->Render(m_identityMatrix, 255);
    m_renderer->RenderEnd();
    // The OpenGL screen is double-buffered: what it keeps is not this frame.
    m_pictureKept = m_software;
    return true;
}

// Draws the captured back page over the fore page that Render has just drawn. The layer's opacity
// or its mask decides how much of the new page shows.
void CStage::TransitionStep() {
    if (!m_transition.layer) return;
    // One capture serves the whole transition unless something in the tree is tweening; then it is
    // taken again on every frame so that the new page moves as well.
    if (m_transition.capturePending || m_root->IsTweening()) {
        m_transition.capturePending = false;
        m_transition.surface->Lock();
        // Opaque black shows wherever the back page's layers leave the picture uncovered.
        m_transition.surface->Fill(0xFF000000);
        m_transition.surface->Unlock();
        m_renderer->SetRenderTarget(m_transition.surface);
        // The surface has the game's size, so the capture is unscaled; the screen matrix is
        // applied once, when the layer itself is drawn.
        m_root->RenderBack(m_identityMatrix, 255);
        // A null target sends drawing back to the screen; without it the rest of the frame would
        // land in the captured picture.
        m_renderer->SetRenderTarget(nullptr);
    }
    // Without a mask surface a rule transition shows the new page at once.
    if (m_transition.state == 2 && m_transition.mask) {
        m_transition.layer->SetMask(m_transition.mask);
        ComputeRuleMask(*m_transition.rule, *m_transition.mask, m_transition.threshold, m_transition.vague);
    }
    m_transition.layer->Render(m_screenMatrix, 255);
}

void CStage::SetOverlay(const std::string& name, std::shared_ptr<IDisplayObject> overlay) {
    if (overlay)
        m_overlays[name] = std::move(overlay);
    else
        m_overlays.erase(name);
}

void CStage::ProcessInput() {
    // While a transition runs, neither the tree nor widgets nor message layers get input, because
    // the page on show is about to be replaced.
    if (m_transition.state != 0) return;
    m_root->ProcessInput(m_screenMatrix, 255);
    for (auto& [name, widget] : m_widgets)
        if (widget) widget->ProcessInput(m_screenMatrix, 255);
    // The same choice as in Render: attached layers get their input through the tree.
    for (auto& [name, entry] : m_messageLayers)
        if (!entry.attached && entry.layer) entry.layer->ProcessInput(m_screenMatrix, 255);
}

// Recomputes everything that depends on the window's size. It may be called repeatedly, since the
// objects are re-initialised in place and not created anew.
void CStage::ResizeLayout() {
    const SStageLayout layout =
        ComputeStageLayout(m_renderer->GetWidth(), m_renderer->GetHeight(), m_gameWidth, m_gameHeight, m_side.cut);
    m_screenMatrix = layout.screen;
    m_scale = layout.scale;
    m_side.x = layout.sideX;
    m_side.y = layout.sideY;
    if (layout.makeBars && m_side.surface) {
        // Bars no surface can hold stay empty and draw nothing.
        (void)m_side.surface->Init(layout.barWidth, layout.barHeight, PIXEL_BITS_24, 0);
        m_side.surface->Lock();
        m_side.surface->Clear();
        m_side.surface->Unlock();
        // Both layers show the same surface, so one bar picture serves both sides: A sits at the
        // window's origin and B where the layout puts the second bar.
        if (m_side.layerA) {
            m_side.layerA->SetX(0);
            m_side.layerA->SetY(0);
        }
        if (m_side.layerB) {
            m_side.layerB->SetX(layout.secondBarX);
            m_side.layerB->SetY(layout.secondBarY);
        }
    }
    if (m_side.layerA) {
        // The surface was re-made in place: the layers must look at it again.
        m_side.layerA->SetSurface(m_side.surface);
        m_side.layerA->SetVisible(layout.sideAreas);
    }
    if (m_side.layerB) {
        m_side.layerB->SetSurface(m_side.surface);
        m_side.layerB->SetVisible(layout.sideAreas);
    }
    if (layout.sideAreas && m_side.picture && m_side.surface) TileSidePicture(*m_side.picture, *m_side.surface);
    // Input gets the scale and offset of the same layout, so that pointer positions agree with
    // what is drawn.
    if (m_options.input) {
        m_options.input->SetScale(layout.inputScale);
        m_options.input->SetOffset(layout.sideX, layout.sideY);
    }
}

void CStage::ResetScreen() {
    // The cast gives null when software is active, and then only the layout is redone.
    auto gl = std::dynamic_pointer_cast<CGlRenderer>(m_renderer->GetActiveRenderer());
    if (gl) {
        gl->SetScreenMode(m_window, PIXEL_BITS_24, true);
        // A running transition captures its picture again on the next frame.
        if (m_transition.state != 0) m_transition.capturePending = true;
        // The screen buffer was re-made: clear it before the next frames.
        m_clearCount = 2;
    }
    // The kept picture belongs to the old window, so the next frame must be composed even if no
    // layer changed.
    m_pictureKept = false;
    ResizeLayout();
    if (m_moviePlayer) m_moviePlayer->Reposition();
}

void CStage::ToggleFullscreen() {
    m_fullscreen = !m_fullscreen;
    // The hook runs before ResetScreen so that the layout measures the window in its new mode.
    if (m_fullscreenHook) m_fullscreenHook(m_fullscreen);
    ResetScreen();
}

void CStage::Flip() {
    // The layer is reused by every transition, so a rule's mask must be taken off. The state has
    // to be tested before it is set to 0 below.
    if (m_transition.state == 2 && m_transition.layer) m_transition.layer->SetMask(nullptr);
    m_transition.state = 0;
    // The next transition has to capture a fresh picture, as the committed page is no longer the
    // new one.
    m_transition.capturePending = true;
    m_root->Commit();
}

std::shared_ptr<CTextLayer> CStage::MakeMessageLayer() {
    std::shared_ptr<CTextLayer> layer;
    // A null result from the caller's factory, or a missing layer factory, falls through to the
    // text layer on the game's fonts.
    if (m_options.messageLayers && m_layerFactory) layer = m_options.messageLayers(*m_layerFactory, *m_surfaceFactory);
    if (!layer) {
        auto fonts = std::make_shared<CFontRenderer>(MakeFontSources(*m_fileFactory, *m_loaders), *m_surfaceFactory);
        layer = std::make_shared<CLinkableTextLayer>(std::move(fonts), m_layerFactory, m_surfaceFactory);
    }
    layer->SetEncoding(m_encoding);
    return layer;
}

void CStage::AttachMessageLayer(const std::string& name, const std::shared_ptr<CTextLayer>& layer) {
    auto node =
        std::make_shared<CVelmoraLayer>(m_surfaceManager, std::static_pointer_cast<IDisplayObject>(layer), true);
    m_root->SetChild(name, node);
}

// Creates the layer on first use, changes its attachment if asked and makes it current. For
// example, attach -1 on an attached layer removes its node from the back page and puts a clone in
// the registry, which Render then draws directly.
void CStage::SelectMessageLayer(const std::string& name, int attach) {
    auto it = m_messageLayers.find(name);
    if (it == m_messageLayers.end()) {
        auto layer = MakeMessageLayer();
        if (attach > 0) AttachMessageLayer(name, layer);
        it = m_messageLayers.emplace(name, SMessageLayerEntry{layer, attach > 0}).first;
    } else if (attach != 0) {
        SMessageLayerEntry& entry = it->second;
        if (entry.attached) {
            m_root->SetChild(name, nullptr);
            // The tree may still show the old object on its fore page; the
            // registry goes on with a copy of its own.
            if (auto copy = std::dynamic_pointer_cast<CTextLayer>(entry.layer->Clone(true))) entry.layer = copy;
        }
        entry.attached = attach > 0;
        // Attaching a layer that was attached already ends here too, with a new node around the
        // fresh copy.
        if (entry.attached) AttachMessageLayer(name, entry.layer);
    }
    // Read from the entry only now, since the layer may have been replaced by its clone above.
    m_currentMessageLayer = it->second.layer;
    m_currentMessageLayerName = name;
}

std::shared_ptr<CTextLayer> CStage::FindMessageLayer(const std::string& name) const {
    auto it = m_messageLayers.find(name);
    return it == m_messageLayers.end() ? nullptr : it->second.layer;
}

void CStage::SetRootChild(const std::string& name, std::shared_ptr<IDisplayObject> object) {
    m_root->SetChild(name,
                     object ? std::make_shared<CVelmoraLayer>(m_surfaceManager, std::move(object), true) : nullptr);
}

std::vector<std::string> CStage::AttachedMessageLayers() const {
    std::vector<std::string> names;
    for (const auto& [name, entry] : m_messageLayers)
        if (entry.attached) names.push_back(name);
    return names;
}

// The paths are collected before the removal, while the subtree can still be walked.
void CStage::DeleteLayer(const std::string& path, std::vector<std::string>* names) {
    CVelmoraLayer::LayerMap found;
    m_root->CollectLayers(path, found);
    if (names)
        for (const auto& [layerPath, node] : found) names->push_back(layerPath);
    m_root->SetChild(path, nullptr);
}

// Starts over with an empty tree and fresh message layers. The encoding is stored first because
// MakeMessageLayer applies it to the layers created below. Overlays and the movie player are left
// alone.
void CStage::Reset(int encoding) {
    m_encoding = encoding;
    m_root = std::make_shared<CVelmoraLayer>(m_surfaceManager);
    // The tweens are stopped while their layers still exist, before both maps are emptied.
    StopMessageLayerTweens();
    m_messageLayers.clear();
    m_messageLayerTweens.clear();
    m_currentMessageLayer.reset();
    m_currentMessageLayerName.clear();
    m_glyphHolder.reset();
    m_glyphNode.reset();
    // Each call makes its layer the current one, so the unnamed layer has to be selected last.
    SelectMessageLayer("backlog", 0);
    SelectMessageLayer(std::string(), 0);
    m_widgets.clear();
}

}  // namespace velmora
