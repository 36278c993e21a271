// The game's one window on the desktop: fitted to the screen, frameless or
// resizable, optionally keeping its aspect ratio, full screen on Alt+Enter,
// and the screen-saver rules (any input ends the run).
#pragma once

#include <string>

#include "app/game_application.h"
#include "app/sdl_render_window.h"
#include "platform/sdl_window.h"

namespace velmora {

class CMainWindow : public CGameApplication, public IEngineWindow {
public:
    CMainWindow();
    ~CMainWindow() override;

    // Creates the window fitted to the screen, the input object and the
    // engine, and loads the boot script. True on failure; message then
    // holds a start-up message of its own when there is one.
    bool CreateFitted(int width, int height, const platform::SWindowStyle& style, std::string& message);

    void SetCaption(std::string_view utf8) override { m_window.SetTitle(utf8); }
    void ToggleFullscreen() override;
    bool IsFullscreen() const override { return m_fullscreen; }

protected:
    bool PumpMessages() override;
    void Draw() override;

private:
    void KeepAspect(int width, int height);

    CSystemFpsClock m_clock;
    platform::CSdlWindow m_window;
    CSdlRenderWindow m_renderWindow{m_window};
    bool m_fullscreen = false;
    bool m_fixedAspect = false;
    bool m_screenSaver = false;
    int m_firstMouseX = 0, m_firstMouseY = 0;
    float m_aspect = 1.0f;
    int m_lastWidth = 0, m_lastHeight = 0;
    bool m_lastChangedHeight = false;
    bool m_adjusting = false;
};

}  // namespace velmora
