/*
 * Draws layers with OpenGL into an off-screen screen buffer, or into a surface set as target, and
 * copies that buffer to the window when a frame ends. Init has to succeed first; a frame then runs
 * from RenderStart through DrawLayer calls to RenderEnd. The shared state is m_target: null means
 * the screen buffer, and CurrentTarget turns it into a framebuffer, a texture and a size.
 * BindTarget puts the target back after work on another framebuffer. Init, SetScreenMode and the
 * setup steps behind them return true on failure.
 */
#include "graphics/gl/gl_renderer.h"

#include <algorithm>
#include <vector>

#include "graphics/gl/gl_shaders.h"
#include "graphics/gl/gl_surface.h"
#include "graphics/soft/transform.h"
#include "platform/gl_context.h"

namespace velmora {

namespace {

// 24-bit and 32-bit pixels both take four bytes in BGRA order; only 8-bit pixels use a single
// channel, held in red.
GLenum InternalFormat(PIXEL_BITS bits) { return bits == PIXEL_BITS_8 ? GL_R8 : GL_RGBA8; }
GLenum PixelFormat(PIXEL_BITS bits) { return bits == PIXEL_BITS_8 ? GL_RED : GL_BGRA; }

// A screen buffer needs at least one pixel and no side past the surface limit.
bool BadClientSize(int width, int height) {
    return width <= 0 || height <= 0 || width > kMaxSurfaceSide || height > kMaxSurfaceSide;
}

}  // namespace

CGlRenderer::CGlRenderer() : CGlRenderer(SOptions{}) {}
CGlRenderer::CGlRenderer(SOptions options) : m_options(options) {}

CGlRenderer::~CGlRenderer() {
    if (!m_context) return;
    // OpenGL deletes names in the current context, so this renderer's own context has to be
    // current first.
    m_context->MakeCurrent();
    if (m_program) m_gl.DeleteProgram(m_program);
    if (m_vertexArray) m_gl.DeleteVertexArrays(1, &m_vertexArray);
    if (m_screenFramebuffer) m_gl.DeleteFramebuffers(1, &m_screenFramebuffer);
    if (m_screenTexture) m_gl.DeleteTextures(1, &m_screenTexture);
    if (m_targetCopy) m_gl.DeleteTextures(1, &m_targetCopy);
    // The pair needs no test, because OpenGL ignores the texture name 0.
    m_gl.DeleteTextures(2, m_streamTexture);
}

// Stores the message and returns true, so a failing method can end with "return Fail(...)".
// Fail("Init", "no window") stores "velmora::CGlRenderer::Init() no window".
bool CGlRenderer::Fail(const char* function, const std::string& what) {
    m_lastError = std::string("velmora::CGlRenderer::") + function + "() " + what;
    return true;
}

bool CGlRenderer::Init(IRenderWindow* window) {
    if (window == nullptr) return Fail("Init", "no window");
    const int width = window->GetClientWidth(), height = window->GetClientHeight();
    if (BadClientSize(width, height)) return Fail("Init", "bad client size");
    // The context and program are made once. A later Init on a started renderer only fits the
    // screen buffer to the window and drops the target.
    if (!m_context) {
        if (void* handle = window->GetNativeHandle()) {
            m_context = platform::CGlContext::Create(handle);
            m_present = true;
        } else if (m_options.hiddenWindow) {
            m_context = platform::CGlContext::CreateHidden(width, height);
            m_present = false;
        }
        // Also reached when the window has no native handle and hiddenWindow is off, as no context
        // was tried then.
        if (!m_context) return Fail("Init", "no OpenGL 3.3 core context");
        if (m_context->MakeCurrent()) return Fail("Init", "cannot make the context current");
        const platform::CGlContext* context = m_context.get();
        // Load returns true on failure. Dropping the context lets a later Init start again from
        // the beginning.
        if (m_gl.Load([context](const char* name) { return context->GetProcAddress(name); })) {
            m_context.reset();
            return Fail("Init", "missing OpenGL entry points");
        }
        if (!m_options.allowSoftwareRasterizer && IsSoftwareRasterizer()) {
            m_context.reset();
            return Fail("Init", "OpenGL draws on the processor; the software renderer is faster");
        }
        if (CreateProgram()) {
            m_context.reset();
            return true;
        }
        // Interval 0 keeps SwapBuffers from waiting for the display's vertical retrace.
        m_context->SetSwapInterval(0);
    }
    if (ResizeScreen(width, height)) return true;
    m_target.reset();
    BindTarget();
    return false;
}

// Looks for known names inside the driver's renderer string, so version text around them does not
// matter. A driver that gives no string counts as hardware.
bool CGlRenderer::IsSoftwareRasterizer() const {
    const auto* name = reinterpret_cast<const char*>(m_gl.GetString(GL_RENDERER));
    if (name == nullptr) return false;
    const std::string renderer(name);
    for (const char* soft : {"llvmpipe", "softpipe", "SWR", "Software Rasterizer", "swrast"})
        if (renderer.find(soft) != std::string::npos) return true;
    return false;
}

// Builds the program and sets the OpenGL state that DrawLayer counts on. The program and vertex
// array stay bound from here on, because DrawLayer binds neither; code that changes them has to
// restore them.
bool CGlRenderer::CreateProgram() {
    auto compile = [this](GLenum kind, const char* source, GLuint& shader) {
        shader = m_gl.CreateShader(kind);
        m_gl.ShaderSource(shader, 1, &source, nullptr);
        m_gl.CompileShader(shader);
        GLint ok = 0;
        m_gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (ok) return false;
        char log[1024] = {};
        m_gl.GetShaderInfoLog(shader, sizeof log, nullptr, log);
        m_gl.DeleteShader(shader);
        return Fail("CreateProgram", std::string("shader: ") + log);
    };
    GLuint vs = 0, fs = 0;
    if (compile(GL_VERTEX_SHADER, gl_shaders::kVertex, vs)) return true;
    if (compile(GL_FRAGMENT_SHADER, gl_shaders::kFragment, fs)) {
        m_gl.DeleteShader(vs);
        return true;
    }
    m_program = m_gl.CreateProgram();
    m_gl.AttachShader(m_program, vs);
    m_gl.AttachShader(m_program, fs);
    m_gl.LinkProgram(m_program);
    // An attached shader marked for deletion lives on until its program is deleted, so both can be
    // let go here whether or not linking worked.
    m_gl.DeleteShader(vs);
    m_gl.DeleteShader(fs);
    GLint ok = 0;
    m_gl.GetProgramiv(m_program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        m_gl.GetProgramInfoLog(m_program, sizeof log, nullptr, log);
        m_gl.DeleteProgram(m_program);
        m_program = 0;
        return Fail("CreateProgram", std::string("link: ") + log);
    }
    m_gl.UseProgram(m_program);
    auto at = [this](const char* name) { return m_gl.GetUniformLocation(m_program, name); };
    // These texture units must match the ones DrawLayer binds: 0 for the source, 1 for the mask, 2
    // for the target's pixels.
    m_gl.Uniform1i(at("uSource"), 0);
    m_gl.Uniform1i(at("uMask"), 1);
    m_gl.Uniform1i(at("uDest"), 2);
    m_u.rect = at("uRect");
    m_u.target = at("uTarget");
    m_u.origin = at("uOrigin");
    m_u.start = at("uStart");
    m_u.step = at("uStep");
    m_u.window = at("uWindow");
    m_u.bilinear = at("uBilinear");
    m_u.sourceKind = at("uSourceKind");
    m_u.maskKind = at("uMaskKind");
    m_u.mode = at("uMode");
    m_u.opacity = at("uOpacity");
    m_u.key = at("uKey");
    // The core profile refuses to draw without a bound vertex array, even though the vertex shader
    // takes no attributes.
    m_gl.GenVertexArrays(1, &m_vertexArray);
    m_gl.BindVertexArray(m_vertexArray);
    // The shader works out the final colour itself; blending on top would apply the target a
    // second time.
    m_gl.Disable(GL_BLEND);
    m_gl.Disable(GL_DEPTH_TEST);
    m_gl.Disable(GL_CULL_FACE);
    // Rows are packed without padding. With OpenGL's default alignment of 4, a 5-pixel row of an
    // 8-bit surface would be taken as 8 bytes and the picture would shear.
    m_gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    m_gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    return false;
}

// An unchanged size keeps the current picture; a new size replaces the texture's storage and
// clears it. This leaves the screen framebuffer bound, so callers follow it with BindTarget.
bool CGlRenderer::ResizeScreen(int width, int height) {
    if (m_screenTexture && width == m_width && height == m_height) return false;
    DefineTexture(m_screenTexture, width, height, PIXEL_BITS_32, nullptr);
    if (!m_screenFramebuffer) m_gl.GenFramebuffers(1, &m_screenFramebuffer);
    m_gl.BindFramebuffer(GL_FRAMEBUFFER, m_screenFramebuffer);
    m_gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_screenTexture, 0);
    if (m_gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return Fail("ResizeScreen", "incomplete screen framebuffer");
    m_width = width;
    m_height = height;
    ClearFramebuffer(m_screenFramebuffer, width, height, PIXEL_BITS_32, 0);
    return false;
}

// The value of bits is only checked: the screen buffer has 32-bit pixels in each case. Unlike
// Init, this keeps the current render target.
bool CGlRenderer::SetScreenMode(IRenderWindow* window, PIXEL_BITS bits, bool windowed) {
    if (bits != PIXEL_BITS_8 && bits != PIXEL_BITS_24 && bits != PIXEL_BITS_32)
        return Fail("SetScreenMode", "Unsupported Pixed Format.");
    if (!m_context || window == nullptr) return Fail("SetScreenMode", "not started");
    const int width = window->GetClientWidth(), height = window->GetClientHeight();
    if (BadClientSize(width, height)) return Fail("SetScreenMode", "bad client size");
    m_context->MakeCurrent();
    if (ResizeScreen(width, height)) return true;
    BindTarget();
    return false;
}

// A texture name of 0 is replaced by a new one; any other keeps its name and gets new storage.
// With null pixels the contents are undefined until something is written.
void CGlRenderer::DefineTexture(unsigned& texture, int width, int height, PIXEL_BITS bits, const void* pixels) {
    if (!texture) m_gl.GenTextures(1, &texture);
    m_gl.ActiveTexture(GL_TEXTURE0);
    m_gl.BindTexture(GL_TEXTURE_2D, texture);
    // The default minifying filter expects mipmaps. Nearest filtering and a top level of 0 make
    // the texture complete with its single level.
    m_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    m_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    m_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    m_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    m_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    m_gl.TexImage2D(GL_TEXTURE_2D, 0, GLint(InternalFormat(bits)), width, height, 0, PixelFormat(bits),
                    GL_UNSIGNED_BYTE, pixels);
}

// Overwrites the pixels but keeps the storage, so size and format must be those given to
// DefineTexture.
void CGlRenderer::UploadTexture(unsigned texture, int width, int height, PIXEL_BITS bits, const void* pixels) {
    m_gl.ActiveTexture(GL_TEXTURE0);
    m_gl.BindTexture(GL_TEXTURE_2D, texture);
    m_gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, PixelFormat(bits), GL_UNSIGNED_BYTE, pixels);
}

void CGlRenderer::ReadFramebuffer(unsigned framebuffer, int width, int height, PIXEL_BITS bits, void* pixels) {
    m_gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // Framebuffer row 0 holds the top of the picture, so the rows come out top first without a
    // flip.
    m_gl.ReadPixels(0, 0, width, height, PixelFormat(bits), GL_UNSIGNED_BYTE, pixels);
    BindTarget();
}

void CGlRenderer::ClearFramebuffer(unsigned framebuffer, int width, int height, PIXEL_BITS bits, uint32_t value) {
    m_gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    m_gl.Viewport(0, 0, width, height);
    // Dividing by 255 lets a byte come back unchanged from an 8-bit channel. For 0x80FF0000, red
    // is 255 / 255 = 1.0 and alpha is 128 / 255, stored as 128 again.
    auto channel = [value](int shift) { return float((value >> shift) & 0xFF) / 255.0f; };
    if (bits == PIXEL_BITS_8)
        m_gl.ClearColor(channel(0), 0, 0, 0);
    else
        m_gl.ClearColor(channel(16), channel(8), channel(0), channel(24));
    m_gl.Clear(GL_COLOR_BUFFER_BIT);
}

// Falls back to the screen buffer when the target is null, is not a CGlSurface or has no
// framebuffer. Asking a surface for its framebuffer can create OpenGL objects and upload pixels,
// which changes bindings, so callers bind what they need afterwards.
void CGlRenderer::CurrentTarget(unsigned& framebuffer, unsigned& texture, int& width, int& height) {
    if (auto* surface = dynamic_cast<CGlSurface*>(m_target.get()); surface && surface->Framebuffer()) {
        framebuffer = surface->Framebuffer();
        texture = surface->Texture();
        width = surface->GetWidth();
        height = surface->GetHeight();
        return;
    }
    framebuffer = m_screenFramebuffer;
    texture = m_screenTexture;
    width = m_width;
    height = m_height;
}

// Framebuffer and viewport change together, because the vertex shader scales target pixels to the
// whole viewport.
void CGlRenderer::BindTarget() {
    unsigned framebuffer = 0, texture = 0;
    int width = 0, height = 0;
    CurrentTarget(framebuffer, texture, width, height);
    m_gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    m_gl.Viewport(0, 0, width, height);
}

// Each frame starts on the screen buffer, which still holds the previous picture until ClearScreen
// or new layers cover it.
void CGlRenderer::RenderStart() {
    if (!m_context) return;
    m_context->MakeCurrent();
    m_target.reset();
    BindTarget();
}

void CGlRenderer::RenderEnd() {
    if (!m_context) return;
    m_target.reset();
    // With a hidden window nothing is shown; the finished picture stays in the screen buffer,
    // where Capture can read it.
    if (m_present) {
        int dw = 0, dh = 0;
        // The drawable may differ in size from the client area. An 800x600 buffer is then
        // stretched over a 1600x1200 drawable with linear filtering, while equal sizes copy pixel
        // for pixel.
        m_context->GetDrawableSize(dw, dh);
        m_gl.BindFramebuffer(GL_READ_FRAMEBUFFER, m_screenFramebuffer);
        m_gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        m_gl.ClearColor(0, 0, 0, 1);
        m_gl.Clear(GL_COLOR_BUFFER_BIT);
        // The screen buffer keeps its top row first; the window wants the
        // bottom row first.
        m_gl.BlitFramebuffer(0, 0, m_width, m_height, 0, dh, dw, 0, GL_COLOR_BUFFER_BIT,
                             dw == m_width && dh == m_height ? GL_NEAREST : GL_LINEAR);
        m_context->SwapBuffers();
    }
    // Reading and drawing were bound apart above; this joins them on the screen buffer again.
    BindTarget();
}

void CGlRenderer::ClearScreen() {
    if (!m_context) return;
    // Dropping the target means that layers drawn after a clear go to the screen buffer.
    m_target.reset();
    ClearFramebuffer(m_screenFramebuffer, m_width, m_height, PIXEL_BITS_32, 0);
    BindTarget();
}

// Shares ownership, so the surface lives while it is the target; null goes back to the screen. A
// target set before Init is only stored, and a successful Init drops it.
void CGlRenderer::SetRenderTarget(std::shared_ptr<ISurface> surface) {
    m_target = std::move(surface);
    if (m_context) BindTarget();
}

void CGlRenderer::Capture(ISurface& surface) {
    if (!m_context || surface.Init(m_width, m_height, PIXEL_BITS_24, 0)) return;
    surface.Lock();
    uint8_t* first = surface.GetLine(0);
    const bool packed = m_height <= 1 || surface.GetLine(1) == first + size_t(m_width) * 4;
    if (first && packed) {
        ReadFramebuffer(m_screenFramebuffer, m_width, m_height, PIXEL_BITS_32, first);
    } else if (first) {
        std::vector<uint8_t> pixels(size_t(m_width) * size_t(m_height) * 4);
        ReadFramebuffer(m_screenFramebuffer, m_width, m_height, PIXEL_BITS_32, pixels.data());
        for (int y = 0; y < m_height; ++y)
            std::copy_n(pixels.data() + size_t(y) * size_t(m_width) * 4, size_t(m_width) * 4, surface.GetLine(y));
    }
    surface.Update();
    surface.Unlock();
}

void CGlRenderer::Finish() {
    if (m_context) m_gl.Finish();
}

// Returns 0 when there are no pixels. A CGlSurface uploads only when its memory is newer, while
// another surface is uploaded on each draw, from rows taken as tightly packed. The separate units
// keep a streamed mask from replacing a streamed source.
unsigned CGlRenderer::SourceTexture(ISurface& surface, int unit) {
    if (auto* own = dynamic_cast<CGlSurface*>(&surface)) return own->Texture();
    // A plain memory surface: stream it through a texture of our own.
    unsigned& texture = m_streamTexture[unit];
    surface.Lock();
    const uint8_t* pixels = surface.GetLine(0);
    if (pixels) DefineTexture(texture, surface.GetWidth(), surface.GetHeight(), surface.GetPixelBits(), pixels);
    surface.Unlock();
    return pixels ? texture : 0;
}

// Rejects draws that would show nothing, finds the covered target rectangle, then sets up the
// source stepping and the textures for one four-vertex draw. Blending happens in the shader, which
// needs the target's present pixels unless the draw is an opaque copy.
void CGlRenderer::DrawLayer(const SGlLayerDraw& draw) {
    if (!m_context || draw.surface == nullptr) return;
    ISurface& source = *draw.surface;
    const PIXEL_BITS bits = source.GetPixelBits();
    // The shader treats an unknown mode as a plain mix, so out-of-range values have to stop here.
    if (draw.mode < LAYER_MODE_NORMAL || draw.mode > LAYER_MODE_SCREEN) return;
    // A one-byte surface has no colour to draw.
    if (bits == PIXEL_BITS_8) return;
    const int opacity = LayerOpacity(draw.alpha);
    // Zero must not reach the shader: in its mode 2 a target value of 200 would still darken to
    // (200 * 255) >> 8 = 199.
    if (opacity == 0) return;

    // An empty clip stands for the whole source, not for nothing.
    const bool clipped = !draw.clip.IsEmpty();
    const int w = clipped ? draw.clip.GetWidth() : source.GetWidth();
    const int h = clipped ? draw.clip.GetHeight() : source.GetHeight();
    if (w <= 0 || h <= 0) return;

    ISurface* mask = draw.mask;
    // The shader reads source and mask at the same position, so a mask of another size or format
    // is ignored and the layer is drawn unmasked.
    if (mask && (mask->GetWidth() != source.GetWidth() || mask->GetHeight() != source.GetHeight() ||
                 mask->GetPixelBits() != PIXEL_BITS_8))
        mask = nullptr;

    unsigned framebuffer = 0, targetTexture = 0;
    int tw = 0, th = 0;
    CurrentTarget(framebuffer, targetTexture, tw, th);

    // The pixels covered, as the software compositor bounds its cache.
    const CMatrix2D& m = draw.world;
    const CRect covered = CoveredPixels(m, w, h);
    int left = covered.GetLeft(), top = covered.GetTop();
    int right = covered.GetRight(), bottom = covered.GetBottom();
    // The bounds are inclusive: right = 0 still covers column 0, and left = tw - 1 still covers
    // the last one.
    if (right < 0 || bottom < 0 || left > tw - 1 || top > th - 1) return;

    // Source position of each target pixel in 16.16: the surface's own pixel
    // for a plain translation, else the inverse matrix stepped from the
    // top-left pixel of the covered rectangle.
    const bool direct = !m.HasLinearPart() && !clipped && mask == nullptr;
    CTransformJob geometry;
    // In 16.16, 0x8000 is the centre of the first pixel and 0x10000 is a step of one whole pixel.
    geometry.sx = geometry.sy = 0x8000;
    geometry.dxx = geometry.dyy = 0x10000;
    geometry.x0 = geometry.y0 = 0;
    geometry.x1 = source.GetWidth() - 1;
    geometry.y1 = source.GetHeight() - 1;
    if (!direct) {
        // Clamping comes before SetSourceGeometry because the start position is worked out for
        // this same left and top, which go to the shader as its origin.
        left = std::max(left, 0);
        top = std::max(top, 0);
        right = std::min(right, tw - 1);
        bottom = std::min(bottom, th - 1);
        CMatrix2D inverse = m;
        inverse.Invert();
        SetSourceGeometry(geometry, inverse, left, top, draw.clip, source.GetWidth(), source.GetHeight());
    }

    const unsigned sourceTexture = SourceTexture(source, 0);
    if (!sourceTexture) return;
    const unsigned maskTexture = mask ? SourceTexture(*mask, 1) : 0;

    // The shader reads the target pixel it replaces: either straight from the
    // target after a barrier, or from a copy of the covered rectangle.
    m_gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    m_gl.Viewport(0, 0, tw, th);
    unsigned destTexture = targetTexture;
    const bool withAlpha = mask != nullptr || bits == PIXEL_BITS_32;
    // Must agree with the shader's test for an opaque copy. If this were false while the shader
    // still read the target, it would fetch from an unbound texture.
    const bool readsTarget = draw.mode != LAYER_MODE_NORMAL || withAlpha || opacity < 255;
    if (!readsTarget) {
        // An opaque copy never looks at the target; leave it unbound.
        destTexture = 0;
    } else if (UsesTextureBarrier()) {
        // Makes pixels written by earlier draws visible to the texture reads of this one.
        m_gl.TextureBarrier();
    } else {
        // The copy only grows, side by side: 800x600 followed by a 400x900 target gives 800x900.
        // Spare space does no harm, as the shader fetches by whole pixel position.
        if (!m_targetCopy || m_targetCopyWidth < tw || m_targetCopyHeight < th) {
            m_targetCopyWidth = std::max(m_targetCopyWidth, tw);
            m_targetCopyHeight = std::max(m_targetCopyHeight, th);
            DefineTexture(m_targetCopy, m_targetCopyWidth, m_targetCopyHeight, PIXEL_BITS_32, nullptr);
        }
        // A direct draw was not clamped above, so the copy is cut to the target here. Left -3 and
        // right 96 copy columns 0 to 96, 97 in all, to the same place in the copy.
        const int x0 = std::max(left, 0), y0 = std::max(top, 0);
        const int x1 = std::min(right, tw - 1), y1 = std::min(bottom, th - 1);
        m_gl.ActiveTexture(GL_TEXTURE2);
        m_gl.BindTexture(GL_TEXTURE_2D, m_targetCopy);
        m_gl.CopyTexSubImage2D(GL_TEXTURE_2D, 0, x0, y0, x0, y0, x1 - x0 + 1, y1 - y0 + 1);
        destTexture = m_targetCopy;
    }

    // Binding waits until here because the texture lookups above may have bound others to unit 0.
    m_gl.ActiveTexture(GL_TEXTURE0);
    m_gl.BindTexture(GL_TEXTURE_2D, sourceTexture);
    m_gl.ActiveTexture(GL_TEXTURE1);
    m_gl.BindTexture(GL_TEXTURE_2D, maskTexture);
    m_gl.ActiveTexture(GL_TEXTURE2);
    m_gl.BindTexture(GL_TEXTURE_2D, destTexture);

    // The quad's far edges are exclusive, so columns 10 to 19 go out as 10 and 20.
    m_gl.Uniform4f(m_u.rect, float(left), float(top), float(right + 1), float(bottom + 1));
    m_gl.Uniform2f(m_u.target, float(tw), float(th));
    m_gl.Uniform2i(m_u.origin, left, top);
    m_gl.Uniform2i(m_u.start, int(geometry.sx), int(geometry.sy));
    m_gl.Uniform4i(m_u.step, int(geometry.dxx), int(geometry.dxy), int(geometry.dyx), int(geometry.dyy));
    m_gl.Uniform4i(m_u.window, geometry.x0, geometry.y0, geometry.x1, geometry.y1);
    m_gl.Uniform1i(m_u.bilinear, m.HasLinearPart() ? 1 : 0);
    m_gl.Uniform1i(m_u.sourceKind, bits == PIXEL_BITS_24 ? 1 : 2);
    m_gl.Uniform1i(m_u.maskKind, mask ? 1 : 0);
    m_gl.Uniform1i(m_u.mode, draw.mode);
    m_gl.Uniform1i(m_u.opacity, opacity);
    // The shader compares 24 bits of colour, so a key with its top byte set would never match.
    m_gl.Uniform1i(m_u.key, draw.colorKey & 0xFFFFFF);
    m_gl.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    // The surface's memory is now behind its texture, and it must know this before its pixels are
    // read.
    if (auto* surface = dynamic_cast<CGlSurface*>(m_target.get())) surface->MarkDrawn();
}

}  // namespace velmora
