/*
 * Hands the layer's surface, mask and blend settings to the OpenGL renderer in one call, while hit
 * tests and events stay with CLayer.
 */
#include "layer/gl/gl_layer.h"

namespace velmora {

CGlLayer::CGlLayer(std::shared_ptr<CGlRenderer> renderer) : CLayer(renderer), m_glRenderer(std::move(renderer)) {}

std::shared_ptr<IDisplayObject> CGlLayer::Clone(bool copyValues) const {
    if (copyValues) return std::make_shared<CGlLayer>(*this);
    return std::make_shared<CGlLayer>(m_glRenderer);
}

void CGlLayer::OnRender(const CMatrix2D& world, float alpha, int changes) {
    // The getter returns by value; the reference keeps that pointer alive to the end of the
    // function, so the raw pointers passed below stay valid.
    const std::shared_ptr<ISurface>& surface = GetSurface();
    if (!surface || !m_glRenderer) return;
    const std::shared_ptr<ISurface>& mask = GetMask();
    m_glRenderer->DrawLayer({.surface = surface.get(),
                             .mask = mask.get(),
                             .world = world,
                             .alpha = alpha,
                             .clip = GetClip(),
                             .mode = GetLayerMode(),
                             .colorKey = GetColorKey()});
}

}  // namespace velmora
