// The hardware renderer: OpenGL 3.3 core. Surfaces are textures, render
// targets are framebuffers, and the screen is a framebuffer of the client
// size that RenderEnd copies to the window. Layers draw with one call each
// through DrawLayer.
#pragma once

#include <memory>
#include <string>

#include "graphics/gl/gl_api.h"
#include "graphics/graphic_renderer.h"

namespace velmora {

namespace platform {
class CGlContext;
}

// Everything one layer draw needs (the drawing contract's inputs).
struct SGlLayerDraw {
    ISurface* surface = nullptr;
    ISurface* mask = nullptr;
    CMatrix2D world;
    float alpha = 255.0f;
    CRect clip;
    int mode = LAYER_MODE_NORMAL;
    int colorKey = 0;
};

class CGlRenderer : public IGraphicRenderer {
public:
    struct SOptions {
        // Without a native window, draw into a hidden one of the client size
        // instead of failing (tests and benchmarks).
        bool hiddenWindow = false;
        // Read the target through a copy even when texture barriers exist.
        bool copyTarget = false;
        // Accept an OpenGL that rasterises on the processor (llvmpipe and
        // the like). The software compositor is faster there, so by default
        // such a driver counts as no OpenGL at all.
        bool allowSoftwareRasterizer = false;
    };

    CGlRenderer();
    explicit CGlRenderer(SOptions options);
    ~CGlRenderer() override;

    bool Init(IRenderWindow* window) override;
    void RenderStart() override;
    void RenderEnd() override;
    void ClearScreen() override;
    int GetWidth() const override { return m_width; }
    int GetHeight() const override { return m_height; }
    std::shared_ptr<ISurface> GetRenderTarget() override { return m_target; }
    void SetRenderTarget(std::shared_ptr<ISurface> surface) override;
    void Capture(ISurface& surface) override;

    // Re-reads the window's client size and rebuilds the screen buffer after
    // a resize, maximise or full-screen switch. bits must name a pixel format;
    // true on failure.
    bool SetScreenMode(IRenderWindow* window, PIXEL_BITS bits, bool windowed);

    void DrawLayer(const SGlLayerDraw& draw);
    // Waits until every command so far has been carried out (benchmarks).
    void Finish();

    const std::string& GetLastError() const { return m_lastError; }
    bool UsesTextureBarrier() const { return m_gl.TextureBarrier != nullptr && !m_options.copyTarget; }
    bool IsStarted() const { return m_program != 0; }
    CGlApi& Api() { return m_gl; }

    // Creates or re-creates a texture of the given pixel format and size;
    // pixels may be null. Leaves the texture bound to unit 0.
    void DefineTexture(unsigned& texture, int width, int height, PIXEL_BITS bits, const void* pixels);
    void UploadTexture(unsigned texture, int width, int height, PIXEL_BITS bits, const void* pixels);
    // Reads a framebuffer's pixels (top row first) into tightly packed memory.
    void ReadFramebuffer(unsigned framebuffer, int width, int height, PIXEL_BITS bits, void* pixels);
    // Clears a framebuffer to a 0xAARRGGBB value (grey targets take the low byte).
    void ClearFramebuffer(unsigned framebuffer, int width, int height, PIXEL_BITS bits, uint32_t value);

private:
    bool Fail(const char* function, const std::string& what);
    bool CreateProgram();
    bool IsSoftwareRasterizer() const;
    bool ResizeScreen(int width, int height);
    void BindTarget();
    // The texture and size the next draw writes into.
    void CurrentTarget(unsigned& framebuffer, unsigned& texture, int& width, int& height);
    unsigned SourceTexture(ISurface& surface, int unit);

    SOptions m_options;
    CGlApi m_gl;
    std::unique_ptr<platform::CGlContext> m_context;
    std::string m_lastError;
    int m_width = 0;
    int m_height = 0;
    bool m_present = true;

    unsigned m_program = 0;
    unsigned m_vertexArray = 0;
    unsigned m_screenTexture = 0;
    unsigned m_screenFramebuffer = 0;
    // Copy of the target for drivers without texture barriers.
    unsigned m_targetCopy = 0;
    int m_targetCopyWidth = 0, m_targetCopyHeight = 0;
    // Uploads of surfaces that are not this renderer's (plain memory ones).
    unsigned m_streamTexture[2] = {0, 0};

    std::shared_ptr<ISurface> m_target;

    struct SUniforms {
        int rect = -1, target = -1, origin = -1, start = -1, step = -1, window = -1, bilinear = -1;
        int sourceKind = -1, maskKind = -1, mode = -1, opacity = -1, key = -1;
    } m_u;
};

}  // namespace velmora
