// An OpenGL 3.3 core context on an SDL window. The header stays free of SDL so
// the renderer above the platform layer can hold one.
#pragma once

#include <memory>

namespace velmora::platform {

class CGlContext {
public:
    // window is an SDL_Window*; the context does not own it.
    static std::unique_ptr<CGlContext> Create(void* window);
    // A hidden window of its own, for off-screen rendering (tests, benchmarks).
    static std::unique_ptr<CGlContext> CreateHidden(int width, int height);
    ~CGlContext();
    CGlContext(const CGlContext&) = delete;
    CGlContext& operator=(const CGlContext&) = delete;

    bool MakeCurrent();  // true on failure
    void SwapBuffers();
    void GetDrawableSize(int& width, int& height) const;
    void* GetProcAddress(const char* name) const;
    // Turns vertical sync on or off; true on failure.
    bool SetSwapInterval(int interval);

private:
    CGlContext() = default;
    void* m_window = nullptr;
    void* m_context = nullptr;
    bool m_ownsWindow = false;
};

}  // namespace velmora::platform
