// The keyboard and mouse as the game reads them: a down-table of Windows
// virtual-key codes (scripts and key configurations use those codes), fed by
// the window's events or, in headless runs, by scripted input.
#pragma once

#include <functional>

namespace velmora::platform {

enum VirtualKey : int {
    VK_LBUTTON = 1,
    VK_RBUTTON = 2,
    VK_MBUTTON = 4,
    VK_BACK = 8,
    VK_TAB = 9,
    VK_RETURN = 13,
    VK_SHIFT = 16,
    VK_CONTROL = 17,
    VK_MENU = 18,
    VK_ESCAPE = 27,
    VK_SPACE = 32,
    VK_LEFT = 37,
    VK_UP = 38,
    VK_RIGHT = 39,
    VK_DOWN = 40,
    VK_F1 = 112,
    VK_F4 = 115,
    VK_F5 = 116,
};

void SetKeyDown(int code, bool down);
bool IsKeyDown(int code);
void ReleaseAllKeys();

// Mouse in window-client pixels.
void SetCursorClientPosition(int x, int y);
void GetCursorClientPosition(int& x, int& y);
void SetClientSize(int width, int height);
void GetClientSize(int& width, int& height);

// Whether the desktop swaps the left and right mouse buttons for the game to
// undo. X11 and Wayland desktops apply a left-handed setting before SDL sees
// a click, and SDL reports none, so it is off unless set (tests).
void SetMouseButtonsSwapped(bool swapped);
bool AreMouseButtonsSwapped();

// Keys and buttons count only while the game window has the focus.
void SetWindowForeground(bool foreground);
bool IsWindowForeground();

// Moving the system cursor goes through the window that owns it; without
// one (headless) the stored position simply changes.
void SetCursorWarpHandler(std::function<void(int, int)> handler);
void WarpCursor(int x, int y);

}  // namespace velmora::platform
