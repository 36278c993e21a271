/*
 * Plays sound by letting SDL pull samples from a render function. Open starts the audio subsystem
 * and a paused device; Start installs the render function and lets the device run. From then on
 * SDL calls Callback on its own thread, so the render function and its user pointer are changed
 * only under the device lock.
 */
#include "platform/sdl_audio.h"

#include <cstring>

#include <SDL.h>

namespace velmora::platform {

namespace {

class CSdlAudioOutput final : public IAudioOutput {
public:
    CSdlAudioOutput() = default;
    ~CSdlAudioOutput() override {
        // A failed Open has already given the subsystem back, so there is nothing to undo.
        if (m_device == 0) return;
        // Closing waits for a running callback to return.
        SDL_CloseAudioDevice(m_device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    CSdlAudioOutput(const CSdlAudioOutput&) = delete;
    CSdlAudioOutput& operator=(const CSdlAudioOutput&) = delete;

    // True on failure (error set).
    bool Open(std::string& error) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = SDL_GetError();
            return true;
        }
        SDL_AudioSpec want{};
        want.freq = kAudioRate;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        // Frames per callback: 1024 at 48 kHz is about 21 ms of sound.
        want.samples = 1024;
        // The device keeps this address, so the object must stay in place until the device is
        // closed.
        want.userdata = this;
        want.callback = &CSdlAudioOutput::Callback;
        SDL_AudioSpec have{};
        // Stereo 16-bit is kept (SDL converts for the card); the rate may be
        // the device's own.
        m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        if (m_device == 0) {
            error = SDL_GetError();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return true;
        }
        // Callers must render at this rate, which may differ from the one asked for.
        m_rate = have.freq;
        return false;
    }

    int Rate() const override { return m_rate; }
    bool IsNull() const override { return false; }
    void Advance() override {}

    void Start(AudioRender render, void* user) override {
        // Keeps the callback from seeing a new function with an old user pointer.
        SDL_LockAudioDevice(m_device);
        m_render = render;
        m_user = user;
        SDL_UnlockAudioDevice(m_device);
        SDL_PauseAudioDevice(m_device, 0);
    }

private:
    static void Callback(void* userdata, Uint8* stream, int length) {
        auto* self = static_cast<CSdlAudioOutput*>(userdata);
        if (!self->m_render) {
            // The buffer must be filled even without a renderer; zero is silence for signed
            // samples.
            std::memset(stream, 0, static_cast<size_t>(length));
            return;
        }
        // A stereo 16-bit frame takes 4 bytes, so 4096 bytes are 1024 frames.
        self->m_render(self->m_user, reinterpret_cast<int16_t*>(stream), length / 4);
    }

    SDL_AudioDeviceID m_device = 0;
    int m_rate = kAudioRate;
    AudioRender m_render = nullptr;
    void* m_user = nullptr;
};

}  // namespace

std::unique_ptr<IAudioOutput> OpenSdlAudioOutput(std::string& error) {
    auto output = std::make_unique<CSdlAudioOutput>();
    if (output->Open(error)) return nullptr;
    return output;
}

}  // namespace velmora::platform
