// What a renderer needs of the window it draws into. The platform layer
// implements these; nothing in graphics/ knows the windowing library.
#pragma once

#include <cstdint>

namespace velmora {

// Shows a finished software frame (0xAARRGGBB pixels, pitch in bytes).
class IFramePresenter {
public:
    virtual ~IFramePresenter() = default;
    virtual void Present(const uint32_t* pixels, int width, int height, int pitch) = 0;
};

class IRenderWindow {
public:
    virtual ~IRenderWindow() = default;
    virtual int GetClientWidth() const = 0;
    virtual int GetClientHeight() const = 0;
    // Null when frames are only composed in memory (headless).
    virtual IFramePresenter* GetFramePresenter() = 0;
    // The platform window for hardware renderers; null when there is none.
    virtual void* GetNativeHandle() = 0;
};

// A window of a fixed size with no screen: frames stay in memory.
class CHeadlessWindow : public IRenderWindow {
public:
    CHeadlessWindow(int width, int height) : m_width(width), m_height(height) {}
    int GetClientWidth() const override { return m_width; }
    int GetClientHeight() const override { return m_height; }
    IFramePresenter* GetFramePresenter() override { return nullptr; }
    void* GetNativeHandle() override { return nullptr; }

private:
    int m_width;
    int m_height;
};

}  // namespace velmora
