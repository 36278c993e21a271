/*
 * Wraps an SDL window and its OpenGL context in one object that hides both behind void pointers.
 * Both factories set the context attributes first and return null on failure; CreateHidden makes
 * its own window and then goes through Create. The caller must still call MakeCurrent before
 * drawing. Destruction deletes the context and then the window, if it is owned.
 */
#include "platform/gl_context.h"

#include <SDL2/SDL.h>

namespace velmora::platform {

namespace {

// SDL reads these attributes when a window or context is created, so they must be set before
// either call. Depth and stencil sizes of 0 ask for no such buffers in the window.
void RequestCoreProfile() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
}

}  // namespace

std::unique_ptr<CGlContext> CGlContext::Create(void* window) {
    if (window == nullptr) return nullptr;
    RequestCoreProfile();
    SDL_GLContext context = SDL_GL_CreateContext(static_cast<SDL_Window*>(window));
    if (context == nullptr) return nullptr;
    std::unique_ptr<CGlContext> result(new CGlContext());
    result->m_window = window;
    result->m_context = context;
    return result;
}

std::unique_ptr<CGlContext> CGlContext::CreateHidden(int width, int height) {
    // The video subsystem stays up once started: shutting it down unloads the
    // driver, and a later context would pay its start-up again.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
    // Needed here although Create repeats it: the buffer attributes already count when the window
    // is made.
    RequestCoreProfile();
    SDL_Window* window = SDL_CreateWindow("velmora", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window == nullptr) return nullptr;
    auto result = Create(window);
    if (!result) {
        // No object exists yet to own the window, so it has to be destroyed by hand.
        SDL_DestroyWindow(window);
        return nullptr;
    }
    // Set only after success; from here on the destructor destroys the window.
    result->m_ownsWindow = true;
    return result;
}

CGlContext::~CGlContext() {
    if (m_context != nullptr) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
    if (m_ownsWindow) SDL_DestroyWindow(static_cast<SDL_Window*>(m_window));
}

bool CGlContext::MakeCurrent() {
    // SDL returns 0 for success, so the comparison turns its result into true on failure.
    return SDL_GL_MakeCurrent(static_cast<SDL_Window*>(m_window), static_cast<SDL_GLContext>(m_context)) != 0;
}

void CGlContext::SwapBuffers() { SDL_GL_SwapWindow(static_cast<SDL_Window*>(m_window)); }

void CGlContext::GetDrawableSize(int& width, int& height) const {
    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(m_window), &width, &height);
}

void* CGlContext::GetProcAddress(const char* name) const { return SDL_GL_GetProcAddress(name); }

bool CGlContext::SetSwapInterval(int interval) { return SDL_GL_SetSwapInterval(interval) != 0; }

}  // namespace velmora::platform
