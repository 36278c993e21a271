// Renderer interface and the front that picks the first renderer to start.
#pragma once

#include <memory>
#include <vector>

#include "graphics/display_object.h"
#include "graphics/render_window.h"
#include "graphics/surface.h"

namespace velmora {

// Frame contract: one RenderStart, then any number of ClearScreen,
// SetRenderTarget and layer draws, then one RenderEnd. A target set during
// the frame is set back to the screen (null) before RenderEnd.
class IGraphicRenderer {
public:
    virtual ~IGraphicRenderer() = default;
    // Binds to the window and sizes the back buffer to its client area.
    // True on failure.
    virtual bool Init(IRenderWindow* window) = 0;
    virtual void RenderStart() = 0;
    virtual void RenderEnd() = 0;
    // Makes the screen the render target and clears it to 0x00000000.
    virtual void ClearScreen() = 0;
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    virtual std::shared_ptr<ISurface> GetRenderTarget() = 0;
    // A surface made by this renderer's factory with SURFACE_RENDER_TARGET,
    // or null for the screen.
    virtual void SetRenderTarget(std::shared_ptr<ISurface> surface) = 0;
    // Copies the current screen image into surface as PIXEL_BITS_24.
    virtual void Capture(ISurface& surface) = 0;
};

class CGraphicRenderer : public IGraphicRenderer {
public:
    bool Init(IRenderWindow* window) override;
    void RenderStart() override;
    void RenderEnd() override;
    void ClearScreen() override;
    int GetWidth() const override;
    int GetHeight() const override;
    std::shared_ptr<ISurface> GetRenderTarget() override;
    void SetRenderTarget(std::shared_ptr<ISurface> surface) override;
    void Capture(ISurface& surface) override;

    // True on failure (a missing part). A renderer already listed is accepted
    // without change.
    bool AddRenderer(std::shared_ptr<IGraphicRenderer> renderer, std::shared_ptr<ILayerFactory> layerFactory,
                     std::shared_ptr<ISurfaceFactory> surfaceFactory);
    int GetActiveIndex() const { return m_active; }
    std::shared_ptr<IGraphicRenderer> GetActiveRenderer() const;
    std::shared_ptr<ILayerFactory> GetLayerFactory() const;
    std::shared_ptr<ISurfaceFactory> GetSurfaceFactory() const;

private:
    IGraphicRenderer* Active() const;

    std::vector<std::shared_ptr<IGraphicRenderer>> m_renderers;
    std::vector<std::shared_ptr<ILayerFactory>> m_layerFactories;
    std::vector<std::shared_ptr<ISurfaceFactory>> m_surfaceFactories;
    int m_active = -1;
};

}  // namespace velmora
