// The one top-level window on SDL2: creation, style, full screen, title,
// presenting a composed frame, and events folded into the key table.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace velmora::platform {

struct SWindowEvent {
    enum Kind {
        CLOSE,     // the user asked to close the window
        KEY_DOWN,  // code = virtual key, alt = Alt held
        KEY_UP,
        BUTTON_DOWN,  // code = 1, 2 or 4
        BUTTON_UP,
        MOUSE_MOVE,  // x, y client pixels
        WHEEL,       // up = away from the user
        RESIZED,     // width, height of the client area
        MAXIMIZED,
        TEXT_INPUT,    // text (UTF-8)
        TEXT_EDITING,  // text (UTF-8), composition in progress; x = cursor
    };
    Kind kind = CLOSE;
    int code = 0;
    bool alt = false;
    bool up = false;
    int x = 0, y = 0;
    int width = 0, height = 0;
    std::string text;
};

struct SWindowStyle {
    bool frameless = false;
    bool resizable = false;
};

class CSdlWindow {
public:
    CSdlWindow();
    ~CSdlWindow();
    CSdlWindow(const CSdlWindow&) = delete;
    CSdlWindow& operator=(const CSdlWindow&) = delete;

    // Brings up the video subsystem. True on failure.
    static bool InitVideo();
    // Shuts SDL down once every window is gone.
    static void QuitVideo();
    // What SDL said of its last failure.
    static std::string LastError();
    // Usable desktop area of the primary display.
    static void GetScreenSize(int& width, int& height);

    // x, y: position, or kCentred. True on failure.
    static constexpr int kCentred = 0x7FFFFFFF;
    bool Create(std::string_view title, int x, int y, int width, int height, const SWindowStyle& style);
    void Destroy();
    bool IsCreated() const;

    // Outer size minus client size (0 when unknown, e.g. before mapping).
    void GetFrameSize(int& width, int& height) const;
    void GetClientSize(int& width, int& height) const;
    void GetPosition(int& x, int& y) const;

    void SetTitle(std::string_view utf8);
    void SetFullscreen(bool on);
    void SetClientSize(int width, int height);
    void SetResizable(bool on);

    // Fills the client area with black.
    void Clear();
    // Shows a frame of 0xAARRGGBB pixels scaled to the client area.
    void Present(const uint32_t* pixels, int width, int height, int pitchBytes);

    // Next pending event; the key table is updated as events pass. False
    // when no event is pending.
    bool PollEvent(SWindowEvent& event);

private:
    struct CImpl;
    std::unique_ptr<CImpl> m_impl;
};

// A modal message box; falls back to stderr when no display is available.
void ShowMessageBox(std::string_view caption, std::string_view text, bool error);

}  // namespace velmora::platform
