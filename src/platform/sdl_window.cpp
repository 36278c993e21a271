/*
 * Runs the game window on SDL: it creates the window and renderer, shows finished pixel frames and
 * translates events. PollEvent is the centre of the input path: it first updates the shared key,
 * cursor, focus and pad tables and then reports the events the caller has to act on. Create
 * installs the cursor, clipboard and text input handlers, and Destroy removes them again.
 * InitVideo has to succeed before Create, and QuitVideo belongs after the window is gone.
 */
#include "platform/sdl_window.h"

#include <cstdio>
#include <map>

#include <SDL.h>

#include "platform/gamepad_state.h"
#include "platform/key_state.h"
#include "platform/text_input.h"

namespace velmora::platform {

namespace {

// SDL key codes onto Windows virtual-key codes, which scripts use.
int VirtualKeyOf(const SDL_Keysym& key) {
    SDL_Keycode k = key.sym;
    // SDL's letter codes are the lower case characters, Windows' the upper case ones: SDLK_c gives
    // 67, which is 'C'.
    if (k >= SDLK_a && k <= SDLK_z) return 'A' + (k - SDLK_a);
    if (k >= SDLK_0 && k <= SDLK_9) return '0' + (k - SDLK_0);
    if (k >= SDLK_F1 && k <= SDLK_F12) return 112 + (k - SDLK_F1);
    // SDL puts keypad 0 after keypad 9, while Windows puts it before 1, so 0 needs its own case
    // below. Keypad 5 gives 101.
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return 97 + (k - SDLK_KP_1);
    switch (k) {
    case SDLK_KP_0: return 96;
    case SDLK_BACKSPACE: return 8;
    case SDLK_TAB: return 9;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return 13;
    // Left and right modifiers share one code, so letting go of either marks the key as up even
    // while the other is held.
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return 16;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return 17;
    case SDLK_LALT:
    case SDLK_RALT: return 18;
    case SDLK_PAUSE: return 19;
    case SDLK_CAPSLOCK: return 20;
    case SDLK_ESCAPE: return 27;
    case SDLK_SPACE: return 32;
    case SDLK_PAGEUP: return 33;
    case SDLK_PAGEDOWN: return 34;
    case SDLK_END: return 35;
    case SDLK_HOME: return 36;
    case SDLK_LEFT: return 37;
    case SDLK_UP: return 38;
    case SDLK_RIGHT: return 39;
    case SDLK_DOWN: return 40;
    case SDLK_INSERT: return 45;
    case SDLK_DELETE: return 46;
    case SDLK_KP_MULTIPLY: return 106;
    case SDLK_KP_PLUS: return 107;
    case SDLK_KP_MINUS: return 109;
    case SDLK_KP_PERIOD: return 110;
    case SDLK_KP_DIVIDE: return 111;
    // 0 means no known code; PollEvent drops such keys.
    default: return 0;
    }
}

// The numbers differ: SDL counts left, middle, right as 1, 2, 3, while the key table uses 1, 4, 2.
// Other buttons give 0 and are dropped.
int ButtonOf(Uint8 button) {
    switch (button) {
    case SDL_BUTTON_LEFT: return VK_LBUTTON;
    case SDL_BUTTON_RIGHT: return VK_RBUTTON;
    case SDL_BUTTON_MIDDLE: return VK_MBUTTON;
    default: return 0;
    }
}

// Our pad numbering is SDL's.
constexpr bool SameNumber(int ours, int sdl) { return ours == sdl; }
// HandlePadEvent passes SDL's numbers on unconverted, so a shift in either enumeration has to stop
// the build.
static_assert(SameNumber(PAD_A, SDL_CONTROLLER_BUTTON_A) && SameNumber(PAD_START, SDL_CONTROLLER_BUTTON_START) &&
              SameNumber(PAD_DPRIGHT, SDL_CONTROLLER_BUTTON_DPAD_RIGHT) &&
              SameNumber(PAD_BUTTON_COUNT, SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1));
static_assert(SameNumber(PAD_LEFTX, SDL_CONTROLLER_AXIS_LEFTX) &&
              SameNumber(PAD_TRIGGERRIGHT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));

}  // namespace

// Holds the SDL objects of one window. The texture size is remembered so that Present can tell
// when a frame needs a new texture. Each controller in the map is open and must be closed once.
struct CSdlWindow::CImpl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int textureWidth = 0;
    int textureHeight = 0;
    // Open game controllers by instance id.
    std::map<SDL_JoystickID, SDL_GameController*> pads;

    // Controller events go into the pad table; true when e was one.
    bool HandlePadEvent(const SDL_Event& e);
    void ClosePads();
};

bool CSdlWindow::CImpl::HandlePadEvent(const SDL_Event& e) {
    switch (e.type) {
    // Here "which" is a device index, valid only for opening; the other pad events carry the
    // instance id, so that is what the map is keyed by.
    case SDL_CONTROLLERDEVICEADDED: {
        // Pads plugged in while the game runs arrive here too.
        SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which);
        if (!pad) return true;
        SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
        // Opening a pad a second time only raises SDL's reference count; closing it drops that
        // extra reference and leaves the stored handle usable.
        if (pads.count(id))
            SDL_GameControllerClose(pad);
        else
            pads[id] = pad;
        return true;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
        auto it = pads.find(e.cdevice.which);
        if (it != pads.end()) {
            SDL_GameControllerClose(it->second);
            pads.erase(it);
        }
        // Clears the pad's state as well, or a button held while unplugging would stay down.
        RemovePad(e.cdevice.which);
        return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        SetPadButton(e.cbutton.which, e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN);
        return true;
    case SDL_CONTROLLERAXISMOTION: SetPadAxis(e.caxis.which, e.caxis.axis, e.caxis.value); return true;
    default: return false;
    }
}

// Also drops each pad's state from the shared table. The map is emptied after the loop, because
// erasing inside it would invalidate the iteration.
void CSdlWindow::CImpl::ClosePads() {
    for (auto& [id, pad] : pads) {
        SDL_GameControllerClose(pad);
        RemovePad(id);
    }
    pads.clear();
}

CSdlWindow::CSdlWindow() : m_impl(std::make_unique<CImpl>()) {}

CSdlWindow::~CSdlWindow() { Destroy(); }

// True on failure; a video subsystem that is already up counts as success.
bool CSdlWindow::InitVideo() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return false;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return true;
    // Without game controller support the game plays with keys and mouse.
    (void)SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    return false;
}

// SDL_Quit ends every SDL subsystem, not just video, so other users of SDL must be finished by
// then.
void CSdlWindow::QuitVideo() { SDL_Quit(); }

std::string CSdlWindow::LastError() { return SDL_GetError(); }

void CSdlWindow::GetScreenSize(int& width, int& height) {
    SDL_Rect rect{0, 0, 0, 0};
    // The usable area leaves out panels and docks; the full desktop size is only the fallback.
    if (SDL_GetDisplayUsableBounds(0, &rect) != 0 || rect.w <= 0) {
        SDL_DisplayMode mode{};
        if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
            rect.w = mode.w;
            rect.h = mode.h;
        }
    }
    width = rect.w;
    height = rect.h;
}

// True on failure. An existing window is destroyed first, so this also serves to change the style.
// The window stays hidden until it has a renderer, so a failed attempt never shows.
bool CSdlWindow::Create(std::string_view title, int x, int y, int width, int height, const SWindowStyle& style) {
    Destroy();
    Uint32 flags = SDL_WINDOW_HIDDEN;
    // Frameless wins: a window with both styles set is not resizable.
    if (style.frameless)
        flags |= SDL_WINDOW_BORDERLESS;
    else if (style.resizable)
        flags |= SDL_WINDOW_RESIZABLE;
    std::string t(title);
    int px = x == kCentred ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : x;
    int py = y == kCentred ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : y;
    m_impl->window = SDL_CreateWindow(t.c_str(), px, py, width, height, flags);
    if (!m_impl->window) return true;
    m_impl->renderer = SDL_CreateRenderer(m_impl->window, -1, SDL_RENDERER_ACCELERATED);
    // Without usable graphics acceleration the software renderer still shows the frames.
    if (!m_impl->renderer) m_impl->renderer = SDL_CreateRenderer(m_impl->window, -1, SDL_RENDERER_SOFTWARE);
    if (!m_impl->renderer) {
        Destroy();
        return true;
    }
    SDL_ShowWindow(m_impl->window);
    // Qualified, because the plain name would find the member function, which resizes the window
    // instead of storing the size.
    platform::SetClientSize(width, height);
    // The handler captures this object, so it must be removed before the object dies; Destroy does
    // that.
    SetCursorWarpHandler([this](int cx, int cy) {
        if (!m_impl->window) return;
        SDL_WarpMouseInWindow(m_impl->window, cx, cy);
        // The motion event follows; the game sees the new place at once.
        SetCursorClientPosition(cx, cy);
    });
    SetClipboardHandlers(
        [] {
            // SDL hands over an allocated string, so it is copied and then released with SDL_free.
            char* text = SDL_GetClipboardText();
            std::string copy = text ? text : "";
            SDL_free(text);
            return copy;
        },
        [](std::string_view utf8) { SDL_SetClipboardText(std::string(utf8).c_str()); });
    // The input method delivers text only while a widget asks for it, so
    // that keys of the game do not open its candidate window.
    SetTextInputHandler([](bool on) { on ? SDL_StartTextInput() : SDL_StopTextInput(); });
    // SDL may begin with text input switched on; this makes off the starting state.
    SDL_StopTextInput();
    return false;
}

// Can be called repeatedly, and on a window never created. The texture belongs to the renderer and
// the renderer to the window, so they go in that order.
void CSdlWindow::Destroy() {
    m_impl->ClosePads();
    if (m_impl->texture) SDL_DestroyTexture(m_impl->texture);
    if (m_impl->renderer) SDL_DestroyRenderer(m_impl->renderer);
    // The handlers are global, so an object without a window leaves those of another window alone.
    if (m_impl->window) {
        SDL_DestroyWindow(m_impl->window);
        SetCursorWarpHandler(nullptr);
        SetClipboardHandlers(nullptr, nullptr);
        SetTextInputHandler(nullptr);
    }
    // Null pointers make later calls do nothing, and a null texture makes Present build a new one
    // whatever size is remembered.
    m_impl->texture = nullptr;
    m_impl->renderer = nullptr;
    m_impl->window = nullptr;
}

bool CSdlWindow::IsCreated() const { return m_impl->window != nullptr; }

// The total added by the borders: 1 left, 1 right, 30 top and 1 bottom give 2 by 31. Without a
// window both are 0.
void CSdlWindow::GetFrameSize(int& width, int& height) const {
    int top = 0, left = 0, bottom = 0, right = 0;
    if (m_impl->window) SDL_GetWindowBordersSize(m_impl->window, &top, &left, &bottom, &right);
    width = left + right;
    height = top + bottom;
}

void CSdlWindow::GetClientSize(int& width, int& height) const {
    width = height = 0;
    if (m_impl->window) SDL_GetWindowSize(m_impl->window, &width, &height);
}

void CSdlWindow::GetPosition(int& x, int& y) const {
    x = y = 0;
    if (m_impl->window) SDL_GetWindowPosition(m_impl->window, &x, &y);
}

void CSdlWindow::SetTitle(std::string_view utf8) {
    if (m_impl->window) SDL_SetWindowTitle(m_impl->window, std::string(utf8).c_str());
}

void CSdlWindow::SetFullscreen(bool on) {
    // The desktop variant keeps the screen's display mode and resizes the window to it; 0 returns
    // to a normal window.
    if (m_impl->window) SDL_SetWindowFullscreen(m_impl->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void CSdlWindow::SetClientSize(int width, int height) {
    // The stored client size is not touched here; it follows with the size event in PollEvent.
    if (m_impl->window) SDL_SetWindowSize(m_impl->window, width, height);
}

void CSdlWindow::SetResizable(bool on) {
    if (m_impl->window) SDL_SetWindowResizable(m_impl->window, on ? SDL_TRUE : SDL_FALSE);
}

void CSdlWindow::Clear() {
    if (!m_impl->renderer) return;
    SDL_SetRenderDrawColor(m_impl->renderer, 0, 0, 0, 255);
    SDL_RenderClear(m_impl->renderer);
    SDL_RenderPresent(m_impl->renderer);
}

void CSdlWindow::Present(const uint32_t* pixels, int width, int height, int pitchBytes) {
    if (!m_impl->renderer || !pixels || width <= 0 || height <= 0) return;
    // The streaming texture is kept between frames and replaced only when the frame size changes.
    if (!m_impl->texture || m_impl->textureWidth != width || m_impl->textureHeight != height) {
        if (m_impl->texture) SDL_DestroyTexture(m_impl->texture);
        m_impl->texture =
            SDL_CreateTexture(m_impl->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
        m_impl->textureWidth = width;
        m_impl->textureHeight = height;
        // The size is already stored, but the null texture makes the next call try again.
        if (!m_impl->texture) return;
    }
    // The pitch is the distance between rows in bytes, so it may exceed width * 4 for padded rows.
    SDL_UpdateTexture(m_impl->texture, nullptr, pixels, pitchBytes);
    SDL_SetRenderDrawColor(m_impl->renderer, 0, 0, 0, 255);
    SDL_RenderClear(m_impl->renderer);
    // Null rectangles stretch the whole frame over the whole window: 640x480 in a 1280x960 window
    // is doubled.
    SDL_RenderCopy(m_impl->renderer, m_impl->texture, nullptr, nullptr);
    SDL_RenderPresent(m_impl->renderer);
}

// Returns one reportable event per call and false once the queue is empty, so the caller loops
// until false. Events that only change shared state are handled here, and the loop goes on to the
// next one.
bool CSdlWindow::PollEvent(SWindowEvent& out) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // Reset on each round, so nothing from an earlier event remains in the fields.
        out = SWindowEvent{};
        if (m_impl->HandlePadEvent(e)) continue;
        switch (e.type) {
        // When the last window closes, SDL sends the window event and then SDL_QUIT, so the caller
        // may see CLOSE twice.
        case SDL_QUIT: out.kind = SWindowEvent::CLOSE; return true;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_CLOSE: out.kind = SWindowEvent::CLOSE; return true;
            // Sent for changes by the user and by the program alike, so the stored size follows
            // both.
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                platform::SetClientSize(e.window.data1, e.window.data2);
                out.kind = SWindowEvent::RESIZED;
                out.width = e.window.data1;
                out.height = e.window.data2;
                return true;
            case SDL_WINDOWEVENT_MAXIMIZED: out.kind = SWindowEvent::MAXIMIZED; return true;
            case SDL_WINDOWEVENT_FOCUS_GAINED: SetWindowForeground(true); break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                SetWindowForeground(false);
                // Keys and pad buttons released while away would otherwise
                // stay down.
                ReleaseAllKeys();
                ReleaseAllPads();
                break;
            default: break;
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            int vk = VirtualKeyOf(e.key.keysym);
            if (vk == 0) break;
            bool down = e.type == SDL_KEYDOWN;
            SetKeyDown(vk, down);
            // Key repeats leave the key down in the table but are not reported as new presses.
            if (down && e.key.repeat) break;
            out.kind = down ? SWindowEvent::KEY_DOWN : SWindowEvent::KEY_UP;
            out.code = vk;
            out.alt = (e.key.keysym.mod & KMOD_ALT) != 0;
            return true;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            int vk = ButtonOf(e.button.button);
            if (vk == 0) break;
            bool down = e.type == SDL_MOUSEBUTTONDOWN;
            SetKeyDown(vk, down);
            // Stored before the event is returned, so code reading the cursor on a click finds the
            // place of the click.
            SetCursorClientPosition(e.button.x, e.button.y);
            out.kind = down ? SWindowEvent::BUTTON_DOWN : SWindowEvent::BUTTON_UP;
            out.code = vk;
            out.x = e.button.x;
            out.y = e.button.y;
            return true;
        }
        case SDL_MOUSEMOTION:
            SetCursorClientPosition(e.motion.x, e.motion.y);
            out.kind = SWindowEvent::MOUSE_MOVE;
            out.x = e.motion.x;
            out.y = e.motion.y;
            return true;
        case SDL_MOUSEWHEEL: {
            int dy = e.wheel.y;
            // With reversed scrolling SDL flips the sign; this undoes it, so y = -1 becomes 1 and
            // counts as up.
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dy = -dy;
            // Purely horizontal scrolling has no vertical part and is not reported.
            if (dy == 0) break;
            out.kind = SWindowEvent::WHEEL;
            // Only the direction is passed on: a y of 3 gives a single WHEEL event.
            out.up = dy > 0;
            return true;
        }
        case SDL_TEXTINPUT:
            out.kind = SWindowEvent::TEXT_INPUT;
            out.text = e.text.text;
            return true;
        case SDL_TEXTEDITING:
            out.kind = SWindowEvent::TEXT_EDITING;
            out.text = e.edit.text;
            // For this kind x is not a pixel position but the start position in the text being
            // composed.
            out.x = e.edit.start;
            return true;
        default: break;
        }
    }
    return false;
}

void ShowMessageBox(std::string_view caption, std::string_view text, bool error) {
    // The views need not end in a zero, which SDL and fprintf both require.
    std::string c(caption), t(text);
    Uint32 flags = error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    // If no box can be shown, the message goes to stderr: "Error" and "No data" print as "Error:
    // No data", and an empty caption drops the colon.
    if (SDL_ShowSimpleMessageBox(flags, c.c_str(), t.c_str(), nullptr) != 0)
        std::fprintf(stderr, "%s%s%s\n", c.c_str(), c.empty() ? "" : ": ", t.c_str());
}

}  // namespace velmora::platform
