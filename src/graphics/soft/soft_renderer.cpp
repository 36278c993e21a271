/*
 * Keeps a memory screen and the surface that drawing is aimed at. m_target is the screen until a
 * caller sets another surface, and ClearScreen or a null target brings the screen back. Presenting
 * and capturing read the screen, whatever the target is at that moment.
 */
#include "graphics/soft/soft_renderer.h"

#include <cstring>

namespace velmora {

namespace {

// Copies src (PIXEL_BITS_32 or _24) into dst as PIXEL_BITS_24.
void CopyToOpaqueSurface(ISurface& src, ISurface& dst) {
    const int w = src.GetWidth(), h = src.GetHeight();
    if (dst.Init(w, h, PIXEL_BITS_24, 0)) return;
    if (src.GetBytesPerPixel() != 4) return;
    src.Lock();
    dst.Lock();
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = src.GetLine(y);
        uint8_t* d = dst.GetLine(y);
        // A PIXEL_BITS_24 pixel also takes four bytes, so a row copies whole and its alpha lands
        // in the ignored byte.
        if (s && d) std::memcpy(d, s, size_t(w) * 4);
    }
    dst.Update();
    dst.Unlock();
    src.Unlock();
}

}  // namespace

bool CSoftRenderer::Init(IRenderWindow* window) {
    if (!window) return true;
    if (m_screen->Init(window->GetClientWidth(), window->GetClientHeight(), PIXEL_BITS_32, SURFACE_RENDER_TARGET))
        return true;
    m_screen->Clear();
    m_presenter = window->GetFramePresenter();
    m_target = m_screen;
    return false;
}

void CSoftRenderer::RenderEnd() {
    // A client area of zero width or height passes Init but leaves no pixels to show.
    if (m_presenter && m_screen->Data())
        m_presenter->Present(reinterpret_cast<const uint32_t*>(m_screen->Data()), m_screen->GetWidth(),
                             m_screen->GetHeight(), m_screen->GetPitch());
}

void CSoftRenderer::ClearScreen() {
    m_target = m_screen;
    m_screen->Clear();
}

void CSoftRenderer::SetRenderTarget(std::shared_ptr<ISurface> surface) {
    m_target = surface ? std::move(surface) : m_screen;
}

void CSoftRenderer::Capture(ISurface& surface) { CopyToOpaqueSurface(*m_screen, surface); }

void CNullRenderer::ClearScreen() {
    if (m_target) m_target->Clear();
}

}  // namespace velmora
