// The image layer of the OpenGL renderer: the same layer as the software one
// (properties, hit test, events), drawn by the renderer in one call instead
// of through a software cache.
#pragma once

#include <memory>

#include "graphics/gl/gl_renderer.h"
#include "layer/layer.h"

namespace velmora {

class CGlLayer : public CLayer {
public:
    explicit CGlLayer(std::shared_ptr<CGlRenderer> renderer);
    CGlLayer(const CGlLayer& other) = default;

    std::shared_ptr<IDisplayObject> Clone(bool copyValues) const override;
    void BuildCache(const CMatrix2D& world, int changes, bool smooth) override {}
    void OnRender(const CMatrix2D& world, float alpha, int changes) override;

private:
    std::shared_ptr<CGlRenderer> m_glRenderer;
};

class CGlLayerFactory : public ILayerFactory {
public:
    explicit CGlLayerFactory(std::shared_ptr<CGlRenderer> renderer) : m_renderer(std::move(renderer)) {}
    std::shared_ptr<ILayer> CreateLayer() override { return std::make_shared<CGlLayer>(m_renderer); }

private:
    std::shared_ptr<CGlRenderer> m_renderer;
};

}  // namespace velmora
