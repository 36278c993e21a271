/*
 * Turns the pad into a per-frame table of held virtual keys and, in pointer mode, into cursor
 * movement. Update rebuilds the table from the buttons, handles the mode switch, then reads the
 * left stick as arrows or passes it to MovePointer.
 */
#include "input/gamepad.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/key_state.h"

namespace velmora {

namespace {

// Pointer speed for a deflection: slow near the middle for aiming.
float PointerStep(int value) {
    const int magnitude = std::abs(value);
    if (magnitude <= CGamepad::kDeadZone) return 0.0f;
    // t runs from 0 at the edge of the dead zone to 1 at kPadAxisMax; halfway, 0.5 squared times
    // 12 gives 3 pixels per frame.
    const float t = float(magnitude - CGamepad::kDeadZone) / float(platform::kPadAxisMax - CGamepad::kDeadZone);
    return std::copysign(t * t * CGamepad::kPointerSpeed, float(value));
}

}  // namespace

void CGamepad::Update() {
    m_down.fill(false);
    for (const SPadKeys& row : kPadKeys) {
        // A button that is up clears nothing, since two buttons can share a key: B and Start both
        // hold 27.
        if (!platform::IsPadButtonDown(row.button)) continue;
        for (int key : row.keys)
            if (key > 0) m_down[size_t(key)] = true;
    }

    const bool stick = platform::IsPadButtonDown(platform::PAD_LEFTSTICK);
    // The mode switches in the frame where the press begins, so keeping the stick pressed does not
    // flip it again.
    if (stick && !m_stickHeld) {
        m_pointerMode = !m_pointerMode;
        m_restX = m_restY = 0.0f;
    }
    m_stickHeld = stick;

    const int x = platform::GetPadAxis(platform::PAD_LEFTX), y = platform::GetPadAxis(platform::PAD_LEFTY);
    if (m_pointerMode) {
        MovePointer(x, y);
        return;
    }
    if (x <= -kArrowThreshold) m_down[platform::VK_LEFT] = true;
    if (x >= kArrowThreshold) m_down[platform::VK_RIGHT] = true;
    if (y <= -kArrowThreshold) m_down[platform::VK_UP] = true;
    if (y >= kArrowThreshold) m_down[platform::VK_DOWN] = true;
}

void CGamepad::MovePointer(int x, int y) {
    m_restX += PointerStep(x);
    m_restY += PointerStep(y);
    // At 0.75 pixels per frame the second frame reaches 1.5, moves by 1 and keeps 0.5.
    const float dx = std::trunc(m_restX), dy = std::trunc(m_restY);
    if (dx == 0.0f && dy == 0.0f) return;
    m_restX -= dx;
    m_restY -= dy;
    int cx = 0, cy = 0, width = 0, height = 0;
    platform::GetCursorClientPosition(cx, cy);
    platform::GetClientSize(width, height);
    // The pointer stays on the picture, where A can click.
    cx = std::clamp(cx + int(dx), 0, std::max(width - 1, 0));
    cy = std::clamp(cy + int(dy), 0, std::max(height - 1, 0));
    platform::WarpCursor(cx, cy);
}

}  // namespace velmora
