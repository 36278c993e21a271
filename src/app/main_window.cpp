#include "app/main_window.h"

#include <cmath>

#include "input/input.h"
#include "platform/dynamic_variables.h"
#include "platform/key_state.h"

namespace velmora {

CMainWindow::CMainWindow() : CGameApplication(clock_) {}

CMainWindow::~CMainWindow() {
    // The engine goes before the window it draws into.
    engine_.reset();
    window_.Destroy();
    platform::CSdlWindow::QuitVideo();
}

bool CMainWindow::CreateFitted(int width, int height, const platform::SWindowStyle& style, std::string& message) {
    if (platform::CSdlWindow::InitVideo()) return true;
    int screenWidth = 0, screenHeight = 0;
    platform::CSdlWindow::GetScreenSize(screenWidth, screenHeight);
    int w = width, h = height;
    if (screenWidth > 0 && screenHeight > 0 && width > 0 && height > 0 &&
        (width > screenWidth || height > screenHeight)) {
        // Shrink to the screen, keeping the aspect ratio.
        float a = static_cast<float>(width) / static_cast<float>(height);
        if (a < static_cast<float>(screenWidth) / static_cast<float>(screenHeight)) {
            w = static_cast<int>(std::floor(a * static_cast<float>(screenHeight) + 0.5f));
            h = screenHeight;
        } else {
            h = static_cast<int>(std::floor(static_cast<float>(screenWidth) / a + 0.5f));
            w = screenWidth;
        }
    }
    if (w <= 0 || h <= 0) {
        w = screenWidth;
        h = screenHeight;
    }
    if (window_.Create("", platform::CSdlWindow::kCentred, platform::CSdlWindow::kCentred, w, h, style)) return true;
    aspect_ = static_cast<float>(w) / static_cast<float>(h);
    last_width_ = w;
    last_height_ = h;

    CDynamicVariables& config = CDynamicVariables::Instance();
    fixed_aspect_ = config.GetBool("ini.FixedAspectRatio");
    screen_saver_ = config.GetBool("ini.ScreenSaver");
    CreateEngine(this, &render_window_);
    if (engine_->Stage().IsSoftware()) {
        if (w != width || h != height) {
            message = "デスクトップ解像度が不足しているため起動できません。";
            return true;
        }
        // A software-rendered picture cannot follow a resized window.
        window_.SetResizable(false);
    }
    return engine_->Init();
}

void CMainWindow::ToggleFullscreen() {
    fullscreen_ = !fullscreen_;
    window_.SetFullscreen(fullscreen_);
}

void CMainWindow::KeepAspect(int width, int height) {
    if (!fixed_aspect_ || fullscreen_ || adjusting_ || aspect_ <= 0.0f) return;
    bool widthChanged;
    if (last_changed_height_)
        widthChanged = height == last_height_;
    else
        widthChanged = width != last_width_;
    int w = width, h = height;
    if (widthChanged) {
        h = static_cast<int>(static_cast<float>(width) / aspect_);
        last_changed_height_ = false;
    } else {
        w = static_cast<int>(static_cast<float>(height) * aspect_);
        last_changed_height_ = true;
    }
    last_width_ = w;
    last_height_ = h;
    if (w != width || h != height) {
        adjusting_ = true;
        window_.SetClientSize(w, h);
        adjusting_ = false;
    }
}

bool CMainWindow::PumpMessages() {
    platform::SWindowEvent e;
    while (window_.PollEvent(e)) {
        switch (e.kind) {
        case platform::SWindowEvent::CLOSE:
            PostDestroy();
            break;
        case platform::SWindowEvent::KEY_DOWN:
            if (screen_saver_) PostDestroy();
            if (e.alt && e.code == platform::VK_RETURN && engine_) engine_->ToggleFullscreen();
            if (e.alt && e.code == platform::VK_F4) PostDestroy();
            break;
        case platform::SWindowEvent::BUTTON_DOWN:
            if (screen_saver_) PostDestroy();
            break;
        case platform::SWindowEvent::MOUSE_MOVE:
            if (screen_saver_) {
                if (first_mouse_x_ == 0 && first_mouse_y_ == 0) {
                    first_mouse_x_ = e.x;
                    first_mouse_y_ = e.y;
                } else if (e.x != first_mouse_x_ || e.y != first_mouse_y_) {
                    PostDestroy();
                }
            }
            break;
        case platform::SWindowEvent::WHEEL:
            if (screen_saver_) PostDestroy();
            CInput::Instance().Wheel(e.up);
            break;
        case platform::SWindowEvent::RESIZED:
            KeepAspect(e.width, e.height);
            if (engine_) engine_->ResizeLayout();
            break;
        case platform::SWindowEvent::MAXIMIZED:
            if (engine_) engine_->ToggleFullscreen();
            break;
        default:
            break;
        }
    }
    return true;
}

void CMainWindow::Draw() {
    if (engine_ && engine_->Stage().Render()) return;
    window_.Clear();
}

}  // namespace velmora
