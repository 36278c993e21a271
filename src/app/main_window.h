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

    void SetCaption(std::string_view utf8) override { window_.SetTitle(utf8); }
    void ToggleFullscreen() override;

protected:
    bool PumpMessages() override;
    void Draw() override;

private:
    void KeepAspect(int width, int height);

    CSystemFpsClock clock_;
    platform::CSdlWindow window_;
    CSdlRenderWindow render_window_{window_};
    bool fullscreen_ = false;
    bool fixed_aspect_ = false;
    bool screen_saver_ = false;
    int first_mouse_x_ = 0, first_mouse_y_ = 0;
    float aspect_ = 1.0f;
    int last_width_ = 0, last_height_ = 0;
    bool last_changed_height_ = false;
    bool adjusting_ = false;
};

}  // namespace velmora
