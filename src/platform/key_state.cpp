/*
 * Holds the input state of the one game window in plain globals: a down flag per key code, the
 * cursor, the client size and the focus. Whoever feeds input calls the setters and the game reads
 * the getters. Nothing is locked, so both sides must run on one thread.
 */
#include "platform/key_state.h"

#include <array>

namespace velmora::platform {

namespace {
// Mouse buttons share this table under their own codes, so ReleaseAllKeys lets them go too.
std::array<bool, 256> g_down{};
int g_mouse_x = 0;
int g_mouse_y = 0;
int g_client_width = 0;
int g_client_height = 0;
// Starts true, so a run without window events counts as focused.
bool g_foreground = true;
bool g_buttonsSwapped = false;
std::function<void(int, int)> g_warp;
}  // namespace

void SetKeyDown(int code, bool down) {
    if (code >= 0 && code < 256) g_down[static_cast<size_t>(code)] = down;
}

// The range is tested before the index is used; a code outside 0 to 255 reads as up.
bool IsKeyDown(int code) { return code >= 0 && code < 256 && g_down[static_cast<size_t>(code)]; }

void ReleaseAllKeys() { g_down.fill(false); }

void SetCursorClientPosition(int x, int y) {
    g_mouse_x = x;
    g_mouse_y = y;
}

void GetCursorClientPosition(int& x, int& y) {
    x = g_mouse_x;
    y = g_mouse_y;
}

void SetClientSize(int width, int height) {
    g_client_width = width;
    g_client_height = height;
}

void GetClientSize(int& width, int& height) {
    width = g_client_width;
    height = g_client_height;
}

void SetMouseButtonsSwapped(bool swapped) { g_buttonsSwapped = swapped; }
bool AreMouseButtonsSwapped() { return g_buttonsSwapped; }

void SetWindowForeground(bool foreground) { g_foreground = foreground; }
bool IsWindowForeground() { return g_foreground; }

void SetCursorWarpHandler(std::function<void(int, int)> handler) { g_warp = std::move(handler); }

void WarpCursor(int x, int y) {
    // With a handler set, the stored position is left for the handler to update.
    if (g_warp)
        g_warp(x, y);
    else
        SetCursorClientPosition(x, y);
}

}  // namespace velmora::platform
