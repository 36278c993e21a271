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
    for (int code = 0; code < 256; ++code) {
        if (code == kWheelUp || code == kWheelDown) continue;
        int& state = state_[static_cast<size_t>(code)];
        if (platform::IsKeyDown(code)) {
            if (state == PRESSED || state == HELD || state == REPEATING) {
                state = HELD;
                if (press_time_[static_cast<size_t>(code)] + static_cast<uint32_t>(repeat_delay_) < now)
                    state = REPEATING;
            } else {
                state = PRESSED;
                press_time_[static_cast<size_t>(code)] = now;
            }
        } else {
            state = (state == PRESSED || state == HELD || state == REPEATING) ? RELEASED : UP;
        }
    }
    mouse_read_ = false;
}

int CInput::Wheel(bool up) {
    int code = up ? kWheelUp : kWheelDown;
    state_[static_cast<size_t>(code)] = PRESSED;
    return code;
}

void CInput::ReadMouse() {
    if (mouse_read_) return;
    platform::GetCursorClientPosition(client_mouse_.x, client_mouse_.y);
    stage_mouse_.x = static_cast<int>(std::floor((static_cast<float>(client_mouse_.x) - offset_x_) * scale_ + 0.5f));
    stage_mouse_.y = static_cast<int>(std::floor((static_cast<float>(client_mouse_.y) - offset_y_) * scale_ + 0.5f));
    mouse_read_ = true;
}

CInput::Point CInput::GetClientMousePosition() {
    ReadMouse();
    return client_mouse_;
}

CInput::Point CInput::GetMousePosition() {
    ReadMouse();
    return stage_mouse_;
}

bool CInput::IsMouseInClient() {
    ReadMouse();
    int w = 0, h = 0;
    platform::GetClientSize(w, h);
    return client_mouse_.x >= 0 && client_mouse_.y >= 0 && client_mouse_.x <= w && client_mouse_.y <= h;
}

void CInput::SetMousePosition(int x, int y) {
    float s = scale_ != 0.0f ? scale_ : 1.0f;
    int cx = static_cast<int>(std::floor(static_cast<float>(x) / s + offset_x_));
    int cy = static_cast<int>(std::floor(static_cast<float>(y) / s + offset_y_));
    platform::WarpCursor(cx, cy);
}

int CInput::Query(int key) {
    if (key < 0 || key >= 256) return -1;
    if (!platform::IsWindowForeground()) return -1;
    if ((key == platform::VK_LBUTTON || key == platform::VK_RBUTTON) && !IsMouseInClient()) return -1;
    return state_[static_cast<size_t>(key)];
}

void CInput::Consume(int key) {
    if (key == kWheelUp || key == kWheelDown) state_[static_cast<size_t>(key)] = UP;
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
