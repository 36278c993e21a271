/*
 * Forwards drawing calls to the first registered renderer that starts. AddRenderer grows three
 * lists together, and the one index set by Init selects from all of them, so the factories handed
 * out belong to the renderer in use. Until an Init succeeds, forwarded calls do nothing and the
 * getters return 0 or null.
 */
#include "graphics/graphic_renderer.h"

#include <algorithm>

namespace velmora {

bool CGraphicRenderer::AddRenderer(std::shared_ptr<IGraphicRenderer> renderer,
                                   std::shared_ptr<ILayerFactory> layerFactory,
                                   std::shared_ptr<ISurfaceFactory> surfaceFactory) {
    // Checked before the first push, so the three lists stay equally long and share their indices.
    if (!renderer || !layerFactory || !surfaceFactory) return true;
    // The factories passed along with a listed renderer are dropped; the pair registered first
    // stays.
    if (std::find(m_renderers.begin(), m_renderers.end(), renderer) != m_renderers.end()) return false;
    m_renderers.push_back(std::move(renderer));
    m_layerFactories.push_back(std::move(layerFactory));
    m_surfaceFactories.push_back(std::move(surfaceFactory));
    return false;
}

bool CGraphicRenderer::Init(IRenderWindow* window) {
    // Reset first, so that no earlier choice stays active when every renderer refuses the window.
    m_active = -1;
    for (size_t i = 0; i < m_renderers.size(); ++i) {
        // Order of registration is order of preference: if renderer 0 fails and 1 starts, m_active
        // becomes 1 and later ones are not tried.
        if (!m_renderers[i]->Init(window)) {
            m_active = int(i);
            return false;
        }
    }
    return true;
}

IGraphicRenderer* CGraphicRenderer::Active() const {
    return m_active < 0 ? nullptr : m_renderers[size_t(m_active)].get();
}

void CGraphicRenderer::RenderStart() {
    if (auto* r = Active()) r->RenderStart();
}
void CGraphicRenderer::RenderEnd() {
    if (auto* r = Active()) r->RenderEnd();
}
void CGraphicRenderer::ClearScreen() {
    if (auto* r = Active()) r->ClearScreen();
}
int CGraphicRenderer::GetWidth() const {
    auto* r = Active();
    return r ? r->GetWidth() : 0;
}
int CGraphicRenderer::GetHeight() const {
    auto* r = Active();
    return r ? r->GetHeight() : 0;
}
std::shared_ptr<ISurface> CGraphicRenderer::GetRenderTarget() {
    auto* r = Active();
    return r ? r->GetRenderTarget() : nullptr;
}
void CGraphicRenderer::SetRenderTarget(std::shared_ptr<ISurface> surface) {
    if (auto* r = Active()) r->SetRenderTarget(std::move(surface));
}
void CGraphicRenderer::Capture(ISurface& surface) {
    if (auto* r = Active()) r->Capture(surface);
}

std::shared_ptr<IGraphicRenderer> CGraphicRenderer::GetActiveRenderer() const {
    return m_active < 0 ? nullptr : m_renderers[size_t(m_active)];
}
std::shared_ptr<ILayerFactory> CGraphicRenderer::GetLayerFactory() const {
    return m_active < 0 ? nullptr : m_layerFactories[size_t(m_active)];
}
std::shared_ptr<ISurfaceFactory> CGraphicRenderer::GetSurfaceFactory() const {
    return m_active < 0 ? nullptr : m_surfaceFactories[size_t(m_active)];
}

}  // namespace velmora
