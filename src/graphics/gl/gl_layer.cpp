/*
 * Hands a layer to the OpenGL renderer: each render gathers its surface, mask and drawing settings
 * into one SGlLayerDraw, and a layer without a surface or renderer draws nothing.
 */
#include "graphics/gl/gl_layer.h"

namespace velmora {

CGlLayer::CGlLayer(std::shared_ptr<CGlRenderer> renderer) : CLayer(renderer), m_glRenderer(std::move(renderer)) {}

std::shared_ptr<IDisplayObject> CGlLayer::Clone(bool copyValues) const {
    if (copyValues) return std::make_shared<CGlLayer>(*this);
    return std::make_shared<CGlLayer>(m_glRenderer);
}

void CGlLayer::OnRender(const CMatrix2D& world, float alpha, int changes) {
    const std::shared_ptr<ISurface>& surface = GetSurface();
    if (!surface || !m_glRenderer) return;
    const std::shared_ptr<ISurface>& mask = GetMask();
    // Raw pointers are enough here, since they are filled in anew before each DrawLayer call.
    m_draw.surface = surface.get();
    m_draw.mask = mask.get();
    m_draw.world = world;
    m_draw.alpha = alpha;
    m_draw.clip = GetClip();
    m_draw.mode = GetLayerMode();
    m_draw.colorKey = GetColorKey();
    m_glRenderer->DrawLayer(m_draw);
}

}  // namespace velmora
