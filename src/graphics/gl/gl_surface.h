// A surface whose pixels live in memory and, once drawn, in a texture. The
// texture is refreshed lazily before a draw after the memory was written.
// Render targets also own a framebuffer; their memory copy is read back only
// when somebody asks for its rows.
#pragma once

#include <memory>

#include "graphics/surface.h"

namespace velmora {

class CGlRenderer;

class CGlSurface : public CSurface, public std::enable_shared_from_this<CGlSurface> {
public:
    explicit CGlSurface(std::shared_ptr<CGlRenderer> renderer);
    ~CGlSurface() override;

    bool Init(int width, int height, PIXEL_BITS bits, int flags) override;
    uint8_t* GetLine(int y) override;
    int GetPixel(const CPoint& point) override;
    void Fill(uint32_t value) override;
    void Clear() override;
    void Update() override;

    bool IsRenderTarget() const { return (GetFlags() & SURFACE_RENDER_TARGET) != 0; }
    // The texture with the current pixels (0 when there are none).
    unsigned Texture();
    // The framebuffer of a render target (0 otherwise or on failure).
    unsigned Framebuffer();
    // The renderer drew into the framebuffer: the memory copy is stale.
    void MarkDrawn() { m_gpuNewer = true; }

private:
    void ReleaseGl();
    void ReadBack();

    std::shared_ptr<CGlRenderer> m_renderer;
    unsigned m_texture = 0;
    unsigned m_framebuffer = 0;
    bool m_memoryNewer = false;  // memory written since the last upload
    bool m_gpuNewer = false;     // framebuffer drawn since the last read-back
};

class CGlSurfaceFactory : public ISurfaceFactory {
public:
    explicit CGlSurfaceFactory(std::shared_ptr<CGlRenderer> renderer) : m_renderer(std::move(renderer)) {}
    std::shared_ptr<ISurface> CreateSurface() override { return std::make_shared<CGlSurface>(m_renderer); }

private:
    std::shared_ptr<CGlRenderer> m_renderer;
};

}  // namespace velmora
