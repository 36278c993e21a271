/*
 * Runs the game in an SDL window. CreateFitted sets up video, shrinks the wanted size to the
 * screen, makes the window and only then the engine that draws into it; the destructor undoes this
 * in reverse. During the run, window events become input, layout changes or a posted end, which
 * Run acts on once the queue is empty. Held keys are not handled here, only the shortcuts and the
 * keys that end a screen saver.
 */
#include "app/main_window.h"

#include <cmath>

#include "input/input.h"
#include "platform/dynamic_variables.h"
#include "platform/key_state.h"
#include "platform/text_input.h"

namespace velmora {

CMainWindow::CMainWindow() : CGameApplication(m_clock) {}

CMainWindow::~CMainWindow() {
    // The engine goes before the window it draws into.
    m_engine.reset();
    m_window.Destroy();
    platform::CSdlWindow::QuitVideo();
}

bool CMainWindow::CreateFitted(int width, int height, const platform::SWindowStyle& style, std::string& message) {
    if (platform::CSdlWindow::InitVideo()) {
        m_failureDetail = "no video device: " + platform::CSdlWindow::LastError();
        return true;
    }
    int screenWidth = 0, screenHeight = 0;
    platform::CSdlWindow::GetScreenSize(screenWidth, screenHeight);
    int w = width, h = height;
    if (screenWidth > 0 && screenHeight > 0 && width > 0 && height > 0 &&
        (width > screenWidth || height > screenHeight)) {
        // Shrink to the screen, keeping the aspect ratio.
        float a = static_cast<float>(width) / static_cast<float>(height);
        // The side that overflows more is set to the screen's and the other follows, rounded. A
        // 1280 x 960 game on a 1366 x 768 screen has ratio 1.33 against 1.78, so the height
        // becomes 768 and the width 1024.
        if (a < static_cast<float>(screenWidth) / static_cast<float>(screenHeight)) {
            w = static_cast<int>(std::floor(a * static_cast<float>(screenHeight) + 0.5f));
            h = screenHeight;
        } else {
            h = static_cast<int>(std::floor(static_cast<float>(screenWidth) / a + 0.5f));
            w = screenWidth;
        }
    }
    // An extreme ratio can round one side to 0: 4000 x 1 on a screen 1000 wide gives height 0. The
    // window then takes the whole screen size.
    if (w <= 0 || h <= 0) {
        w = screenWidth;
        h = screenHeight;
    }
    if (m_window.Create("", platform::CSdlWindow::kCentred, platform::CSdlWindow::kCentred, w, h, style)) {
        m_failureDetail = "the window could not be made: " + platform::CSdlWindow::LastError();
        return true;
    }
    // The ratio is that of the fitted window, and these values are what KeepAspect compares later
    // sizes with.
    m_aspect = static_cast<float>(w) / static_cast<float>(h);
    m_lastWidth = w;
    m_lastHeight = h;

    CDynamicVariables& config = CDynamicVariables::Instance();
    m_fixedAspect = config.GetBool("ini.FixedAspectRatio");
    m_screenSaver = config.GetBool("ini.ScreenSaver");
    CreateEngine(this, &m_renderWindow);
    if (m_engine->Stage().IsSoftware()) {
        // Software drawing cannot scale to the shrunk window either, so the start fails with a
        // message that the desktop resolution is too small.
        if (w != width || h != height) {
            message = "デスクトップ解像度が不足しているため起動できません。";
            return true;
        }
        // A software-rendered picture cannot follow a resized window.
        m_window.SetResizable(false);
    }
    return StartEngine();
}

void CMainWindow::ToggleFullscreen() {
    m_fullscreen = !m_fullscreen;
    m_window.SetFullscreen(m_fullscreen);
}

// Corrects a resized window to the fixed ratio by letting one side lead. With ratio 2, a window of
// 800 x 400 dragged to 1000 x 400 has a new width, so the height becomes 500.
void CMainWindow::KeepAspect(int width, int height) {
    if (!m_fixedAspect || m_fullscreen || m_adjusting || m_aspect <= 0.0f) return;
    bool widthChanged;
    // When both sides differ from the last size, the side that led before goes on leading, so a
    // corner drag does not flip between the two.
    if (m_lastChangedHeight)
        widthChanged = height == m_lastHeight;
    else
        widthChanged = width != m_lastWidth;
    int w = width, h = height;
    if (widthChanged) {
        h = static_cast<int>(static_cast<float>(width) / m_aspect);
        m_lastChangedHeight = false;
    } else {
        w = static_cast<int>(static_cast<float>(height) * m_aspect);
        m_lastChangedHeight = true;
    }
    m_lastWidth = w;
    m_lastHeight = h;
    if (w != width || h != height) {
        // The flag makes a KeepAspect call that arrives during SetClientSize return at once
        // instead of correcting again.
        m_adjusting = true;
        m_window.SetClientSize(w, h);
        m_adjusting = false;
    }
}

bool CMainWindow::PumpMessages() {
    platform::SWindowEvent e;
    while (m_window.PollEvent(e)) {
        switch (e.kind) {
        case platform::SWindowEvent::CLOSE: PostDestroy(); break;
        case platform::SWindowEvent::KEY_DOWN:
            if (m_screenSaver) PostDestroy();
            // The switch goes through the engine, not straight to this window's own
            // ToggleFullscreen.
            if (e.alt && e.code == platform::VK_RETURN && m_engine) m_engine->ToggleFullscreen();
            if (e.alt && e.code == platform::VK_F4) PostDestroy();
            break;
        case platform::SWindowEvent::BUTTON_DOWN:
            if (m_screenSaver) PostDestroy();
            break;
        case platform::SWindowEvent::MOUSE_MOVE:
            if (m_screenSaver) {
                // The first move only records where the pointer is, so a screen saver does not end
                // until the pointer really leaves that spot. A position of 0, 0 stands for none
                // recorded yet.
                if (m_firstMouseX == 0 && m_firstMouseY == 0) {
                    m_firstMouseX = e.x;
                    m_firstMouseY = e.y;
                } else if (e.x != m_firstMouseX || e.y != m_firstMouseY) {
                    PostDestroy();
                }
            }
            break;
        case platform::SWindowEvent::WHEEL:
            if (m_screenSaver) PostDestroy();
            CInput::Instance().Wheel(e.up);
            break;
        case platform::SWindowEvent::TEXT_INPUT: platform::PostText(e.text); break;
        case platform::SWindowEvent::TEXT_EDITING: platform::PostComposition(e.text, e.x); break;
        case platform::SWindowEvent::RESIZED:
            // The size is corrected before the engine lays out its picture for the window.
            KeepAspect(e.width, e.height);
            if (m_engine) m_engine->ResizeLayout();
            break;
        case platform::SWindowEvent::MAXIMIZED:
            if (m_engine) m_engine->ToggleFullscreen();
            break;
        default: break;
        }
    }
    return true;
}

void CMainWindow::Draw() {
    // The window is cleared only when there is no engine or Render returns false.
    if (m_engine && m_engine->Stage().Render()) return;
    m_window.Clear();
}

}  // namespace velmora
