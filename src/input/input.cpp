/*
 * Keeps a state per key code, which Update advances once per frame from keyboard and pad, and
 * answers queries on it. The queries go through Query, which applies the window and mouse
 * conditions, and those that report a press then clear a wheel step. Mouse positions are read at
 * the first request after an Update and kept until the next.
 */
#include "input/input.h"

#include <cmath>
#include <memory>

#include "platform/key_state.h"

namespace velmora {

namespace {
std::unique_ptr<CInput> g_input;
}

CInput& CInput::Instance() {
    if (!g_input) g_input = std::make_unique<CInput>();
    return *g_input;
}

void CInput::Destroy() { g_input.reset(); }

void CInput::Update(uint32_t now) {
    m_pad.Update();
    for (int code = 0; code < 256; ++code) {
        // Wheel sets these codes and a query clears them; polling them here would overwrite a step
        // not yet read.
        if (code == kWheelUp || code == kWheelDown) continue;
        int& state = m_state[static_cast<size_t>(code)];
        if (platform::IsKeyDown(code) || m_pad.IsKeyDown(code)) {
            if (state == PRESSED || state == HELD || state == REPEATING) {
                state = HELD;
                // With a delay of 500, a key pressed at 1000 is HELD up to 1500 and REPEATING from
                // 1501 on.
                if (m_pressTime[static_cast<size_t>(code)] + static_cast<uint32_t>(m_repeatDelay) < now)
                    state = REPEATING;
            } else {
                state = PRESSED;
                m_pressTime[static_cast<size_t>(code)] = now;
            }
        } else {
            // RELEASED lasts for one Update: the next one finds none of the three down states and
            // sets UP.
            state = (state == PRESSED || state == HELD || state == REPEATING) ? RELEASED : UP;
        }
    }
    m_mouseRead = false;
}

int CInput::Wheel(bool up) {
    int code = up ? kWheelUp : kWheelDown;
    m_state[static_cast<size_t>(code)] = PRESSED;
    return code;
}

void CInput::ReadMouse() {
    if (m_mouseRead) return;
    platform::GetCursorClientPosition(m_clientMouse.x, m_clientMouse.y);
    // With offset 100 and scale 0.5, client x 300 becomes stage x 100. Adding 0.5 before floor
    // rounds to the nearest pixel, below zero too.
    m_stageMouse.x = static_cast<int>(std::floor((static_cast<float>(m_clientMouse.x) - m_offsetX) * m_scale + 0.5f));
    m_stageMouse.y = static_cast<int>(std::floor((static_cast<float>(m_clientMouse.y) - m_offsetY) * m_scale + 0.5f));
    m_mouseRead = true;
}

CInput::Point CInput::GetClientMousePosition() {
    ReadMouse();
    return m_clientMouse;
}

CInput::Point CInput::GetMousePosition() {
    ReadMouse();
    return m_stageMouse;
}

bool CInput::IsMouseInClient() {
    ReadMouse();
    int w = 0, h = 0;
    platform::GetClientSize(w, h);
    return m_clientMouse.x >= 0 && m_clientMouse.y >= 0 && m_clientMouse.x <= w && m_clientMouse.y <= h;
}

void CInput::SetMousePosition(int x, int y) {
    // The way back divides by the scale, so a scale of zero is replaced by 1.
    float s = m_scale != 0.0f ? m_scale : 1.0f;
    int cx = static_cast<int>(std::floor(static_cast<float>(x) / s + m_offsetX));
    int cy = static_cast<int>(std::floor(static_cast<float>(y) / s + m_offsetY));
    platform::WarpCursor(cx, cy);
}

int CInput::Query(int key) {
    if (key < 0 || key >= 256) return -1;
    if (!platform::IsWindowForeground()) return -1;
    if (key == platform::VK_LBUTTON || key == platform::VK_RBUTTON) {
        if (!IsMouseInClient()) return -1;
        // A left-handed desktop: each button reads the other's state.
        if (platform::AreMouseButtonsSwapped())
            key = key == platform::VK_LBUTTON ? platform::VK_RBUTTON : platform::VK_LBUTTON;
    }
    return m_state[static_cast<size_t>(key)];
}

void CInput::Consume(int key) {
    // Other keys keep their state until the next Update, so several callers can see the same
    // press.
    if (key == kWheelUp || key == kWheelDown) m_state[static_cast<size_t>(key)] = UP;
}

bool CInput::IsPressed(int key) {
    int s = Query(key);
    bool result = s == PRESSED;
    if (result) Consume(key);
    return result;
}

bool CInput::IsDown(int key) {
    int s = Query(key);
    bool result = s == PRESSED || s == HELD || s == REPEATING;
    if (result) Consume(key);
    return result;
}

bool CInput::IsRepeat(int key) {
    int s = Query(key);
    bool result = s == PRESSED || s == REPEATING;
    if (result) Consume(key);
    return result;
}

bool CInput::IsReleased(int key) { return Query(key) == RELEASED; }

}  // namespace velmora
