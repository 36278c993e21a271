// The process-wide input object: five-state records of the 256 virtual key
// codes (mouse buttons included), two wheel pseudo-keys, and the mouse in
// client and stage coordinates. Polled once per frame.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "input/gamepad.h"

namespace velmora {

class CInput {
public:
    enum KeyState { UP = 0, PRESSED = 1, HELD = 2, REPEATING = 3, RELEASED = 4 };
    static constexpr int kWheelUp = 136;
    static constexpr int kWheelDown = 137;

    struct Point {
        int x = 0;
        int y = 0;
        bool operator==(const Point&) const = default;
    };

    // Created on first use (the main window creates it); Destroy at shutdown.
    static CInput& Instance();
    static void Destroy();

    CInput() = default;
    virtual ~CInput() = default;

    // Polls every key but the wheel codes; pad buttons count as the keys
    // they map onto.
    void Update(uint32_t now);
    // Records one wheel step; returns its pseudo-key code.
    int Wheel(bool up);

    Point GetClientMousePosition();
    Point GetMousePosition();
    bool IsMouseInClient();
    // Moves the system cursor to a stage position.
    void SetMousePosition(int x, int y);
    void SetScale(float scale) { m_scale = scale; }
    void SetOffset(float x, float y) {
        m_offsetX = x;
        m_offsetY = y;
    }

    bool IsPressed(int key);
    bool IsDown(int key);
    bool IsRepeat(int key);
    bool IsReleased(int key);

    int GetState(int key) const { return key >= 0 && key < 256 ? m_state[static_cast<size_t>(key)] : UP; }
    int GetRepeatDelay() const { return m_repeatDelay; }
    const CGamepad& Gamepad() const { return m_pad; }

private:
    // The foreground and in-client rules shared by the four queries; -1 when
    // the query must answer false, else the state to test.
    int Query(int key);
    void Consume(int key);
    void ReadMouse();

    CGamepad m_pad;
    int m_repeatDelay = 500;
    std::array<int, 256> m_state{};
    std::array<uint32_t, 256> m_pressTime{};
    bool m_mouseRead = false;
    Point m_stageMouse;
    Point m_clientMouse;
    float m_scale = 1.0f;
    float m_offsetX = 0.0f;
    float m_offsetY = 0.0f;
};

}  // namespace velmora
