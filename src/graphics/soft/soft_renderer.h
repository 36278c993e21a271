// The software renderer: layers composite into a memory screen surface, which
// RenderEnd hands to the window's frame presenter (if any). Headless runs use
// it without a presenter, so every frame is still composed and can be
// captured.
#pragma once

#include <memory>

#include "graphics/graphic_renderer.h"

namespace velmora {

class CSoftRenderer : public IGraphicRenderer {
public:
    // Fails only without a window or with an impossible client size.
    bool Init(IRenderWindow* window) override;
    void RenderStart() override {}
    void RenderEnd() override;
    void ClearScreen() override;
    int GetWidth() const override { return m_screen->GetWidth(); }
    int GetHeight() const override { return m_screen->GetHeight(); }
    std::shared_ptr<ISurface> GetRenderTarget() override { return m_target; }
    void SetRenderTarget(std::shared_ptr<ISurface> surface) override;
    void Capture(ISurface& surface) override;

    // The composed frame (PIXEL_BITS_32).
    const std::shared_ptr<CSurface>& GetScreen() const { return m_screen; }

private:
    std::shared_ptr<CSurface> m_screen = std::make_shared<CSurface>();
    std::shared_ptr<ISurface> m_target = m_screen;
    IFramePresenter* m_presenter = nullptr;
};

// The GDI renderer's role on this platform.
using CGdiRenderer = CSoftRenderer;

// Draws nowhere; only holds a render target, for off-screen software
// composition into a surface of the caller's choosing.
class CNullRenderer : public IGraphicRenderer {
public:
    bool Init(IRenderWindow*) override { return false; }
    void RenderStart() override {}
    void RenderEnd() override {}
    void ClearScreen() override;
    int GetWidth() const override { return 0; }
    int GetHeight() const override { return 0; }
    std::shared_ptr<ISurface> GetRenderTarget() override { return m_target; }
    void SetRenderTarget(std::shared_ptr<ISurface> surface) override { m_target = std::move(surface); }
    void Capture(ISurface&) override {}

private:
    std::shared_ptr<ISurface> m_target;
};

}  // namespace velmora
