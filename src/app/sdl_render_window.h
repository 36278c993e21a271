// The main window as the renderers see it: its client size, and software
// frames shown through it.
#pragma once

#include "graphics/render_window.h"
#include "platform/sdl_window.h"

namespace velmora {

class CSdlRenderWindow : public IRenderWindow, public IFramePresenter {
public:
    explicit CSdlRenderWindow(platform::CSdlWindow& window) : m_window(window) {}
    int GetClientWidth() const override {
        int w = 0, h = 0;
        m_window.GetClientSize(w, h);
        return w;
    }
    int GetClientHeight() const override {
        int w = 0, h = 0;
        m_window.GetClientSize(w, h);
        return h;
    }
    IFramePresenter* GetFramePresenter() override { return this; }
    // The hardware renderer needs a context of its own on the window; until
    // the window offers one the picture is composed in software.
    void* GetNativeHandle() override { return nullptr; }
    void Present(const uint32_t* pixels, int width, int height, int pitch) override {
        m_window.Present(pixels, width, height, pitch);
    }

private:
    platform::CSdlWindow& m_window;
};

}  // namespace velmora
