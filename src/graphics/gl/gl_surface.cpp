/*
 * Keeps one picture in two places, the base class's memory and an OpenGL texture, and copies it
 * across when the other side is needed. While m_memoryNewer is set, Texture uploads before handing
 * out the name; while m_gpuNewer is set, ReadBack fetches the drawn pixels before memory is used.
 * Framebuffer builds on Texture, so a surface used as target starts from its memory contents.
 */
#include "graphics/gl/gl_surface.h"

#include <cstring>

#include "graphics/gl/gl_renderer.h"

namespace velmora {

CGlSurface::CGlSurface(std::shared_ptr<CGlRenderer> renderer) : m_renderer(std::move(renderer)) {}

CGlSurface::~CGlSurface() { ReleaseGl(); }

// Zeroed names make Texture and Framebuffer create new objects, which Init relies on when the size
// or format changes.
void CGlSurface::ReleaseGl() {
    if (!m_renderer || !m_renderer->IsStarted()) return;
    CGlApi& gl = m_renderer->Api();
    if (m_framebuffer) gl.DeleteFramebuffers(1, &m_framebuffer);
    if (m_texture) gl.DeleteTextures(1, &m_texture);
    m_framebuffer = 0;
    m_texture = 0;
}

bool CGlSurface::Init(int width, int height, PIXEL_BITS bits, int flags) {
    ReleaseGl();
    m_gpuNewer = false;
    m_memoryNewer = true;
    return CSurface::Init(width, height, bits, flags);
}

uint8_t* CGlSurface::GetLine(int y) {
    // Reading back has to come before the mark below, or the next upload would replace drawn
    // pixels with old memory.
    ReadBack();
    // The caller may write through the pointer.
    m_memoryNewer = true;
    return CSurface::GetLine(y);
}

int CGlSurface::GetPixel(const CPoint& point) {
    ReadBack();
    if (!Data()) return -1;
    if (point.GetX() < 0 || point.GetY() < 0 || point.GetX() >= GetWidth() || point.GetY() >= GetHeight()) return -1;
    const uint8_t* p = Data() + size_t(point.GetY()) * size_t(GetPitch()) + size_t(point.GetX()) * GetBytesPerPixel();
    // Starting from zero leaves the upper bytes clear when a pixel has fewer than four.
    uint32_t v = 0;
    std::memcpy(&v, p, size_t(GetBytesPerPixel()));
    return int(v);
}

void CGlSurface::Fill(uint32_t value) {
    if (IsRenderTarget() && m_renderer && m_renderer->IsStarted() && Data()) {
        // Like a device clear: the surface becomes the target and stays so.
        m_renderer->SetRenderTarget(shared_from_this());
        if (unsigned framebuffer = Framebuffer()) {
            // Clearing leaves this framebuffer bound, as the target wants it.
            m_renderer->ClearFramebuffer(framebuffer, GetWidth(), GetHeight(), GetPixelBits(), value);
            m_gpuNewer = true;
            return;
        }
    }
    CSurface::Fill(value);
    m_memoryNewer = true;
    // The fill replaced the whole picture, so nothing drawn earlier is worth reading back.
    m_gpuNewer = false;
}

void CGlSurface::Clear() {
    if (IsRenderTarget()) {
        Fill(0);
        return;
    }
    CSurface::Clear();
    m_memoryNewer = true;
}

void CGlSurface::Update() {
    CSurface::Update();
    m_memoryNewer = true;
}

// Does nothing unless the texture is ahead of memory; afterwards both hold the same picture and
// neither flag is set.
void CGlSurface::ReadBack() {
    if (!m_gpuNewer || !m_framebuffer || !Data()) return;
    m_gpuNewer = false;
    m_renderer->ReadFramebuffer(m_framebuffer, GetWidth(), GetHeight(), GetPixelBits(), Data());
    m_memoryNewer = false;
}

unsigned CGlSurface::Texture() {
    if (!m_renderer || !m_renderer->IsStarted() || !Data()) return 0;
    if (!m_texture) {
        m_renderer->DefineTexture(m_texture, GetWidth(), GetHeight(), GetPixelBits(), Data());
        m_memoryNewer = false;
    } else if (m_memoryNewer) {
        m_renderer->UploadTexture(m_texture, GetWidth(), GetHeight(), GetPixelBits(), Data());
        m_memoryNewer = false;
        m_gpuNewer = false;
    }
    return m_texture;
}

unsigned CGlSurface::Framebuffer() {
    // For a surface not made as a render target, 0 sends CurrentTarget back to the screen buffer.
    if (!IsRenderTarget()) return 0;
    const unsigned texture = Texture();
    if (!texture) return 0;
    if (!m_framebuffer) {
        CGlApi& gl = m_renderer->Api();
        gl.GenFramebuffers(1, &m_framebuffer);
        gl.BindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        const bool complete = gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        // Dropping an incomplete framebuffer makes the next call try again.
        if (!complete) {
            gl.DeleteFramebuffers(1, &m_framebuffer);
            m_framebuffer = 0;
        }
    }
    return m_framebuffer;
}

}  // namespace velmora
