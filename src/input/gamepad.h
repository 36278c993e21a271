// Game controllers as keys. Each pad button holds down the virtual keys that
// carry its role by default, so the key roles, `keyconfig`, key-push actions
// and the scripts' key queries all work with a pad as with a keyboard. The
// left stick gives the arrow keys, or, after a press on it, moves the
// pointer so that layers can be clicked (with A) without a mouse.
#pragma once

#include <array>
#include <cstdint>

#include "platform/gamepad_state.h"

namespace velmora {

// One row of the mapping: a pad button and the keys it holds down (0: none).
struct SPadKeys {
    platform::EPadButton button;
    std::array<int, 2> keys;
};

// The mapping of pad buttons onto virtual keys, and so onto the roles.
inline constexpr SPadKeys kPadKeys[] = {
    {platform::PAD_A, {13, 1}},              // decide: Enter, and a click where the pointer is
    {platform::PAD_B, {27, 0}},              // cancel: Esc
    {platform::PAD_Y, {32, 0}},              // hide the message windows: Space
    {platform::PAD_X, {38, 0}},              // backlog: Up
    {platform::PAD_LEFTSHOULDER, {16, 0}},   // skip on, and off again: Shift
    {platform::PAD_RIGHTSHOULDER, {17, 0}},  // skip while held: Ctrl
    {platform::PAD_START, {27, 0}},          // the right-click routine: Esc
    {platform::PAD_DPUP, {38, 0}},
    {platform::PAD_DPDOWN, {40, 0}},
    {platform::PAD_DPLEFT, {37, 0}},
    {platform::PAD_DPRIGHT, {39, 0}},
};

class CGamepad {
public:
    // A stick this far from the middle presses an arrow key.
    static constexpr int kArrowThreshold = 16384;
    // Deflection below this does not move the pointer.
    static constexpr int kDeadZone = 8000;
    // Client pixels per frame at full deflection.
    static constexpr float kPointerSpeed = 12.0f;

    // Reads the pads once per frame: the keys they hold, the stick-press
    // that switches pointer mode, and the pointer's move.
    void Update();
    bool IsKeyDown(int code) const { return code >= 0 && code < 256 && m_down[size_t(code)]; }
    bool IsPointerMode() const { return m_pointerMode; }

private:
    void MovePointer(int x, int y);

    std::array<bool, 256> m_down{};
    bool m_pointerMode = false;
    bool m_stickHeld = false;
    // The part of a pixel the pointer moved without showing yet.
    float m_restX = 0.0f, m_restY = 0.0f;
};

}  // namespace velmora
