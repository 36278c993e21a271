// Where the mixed sound goes: the sound card (an SDL audio device, see
// sdl_audio.h) or a null device whose play cursor follows a clock, so that
// sounds start, fade and end on time without a card and in headless runs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace velmora::platform {

// Fills `frames` frames of interleaved stereo signed 16-bit samples at the
// output's rate. A real device calls it on its own thread: it must not
// allocate, block on files or call into the engine.
using AudioRender = void (*)(void* user, int16_t* out, int frames);

class IAudioOutput {
public:
    virtual ~IAudioOutput() = default;
    // Frames per second.
    virtual int Rate() const = 0;
    // Begins pulling frames from render; the output stops pulling before it
    // is destroyed.
    virtual void Start(AudioRender render, void* user) = 0;
    // The null device renders here, on the caller's thread, every frame due
    // by its clock; a real device does nothing.
    virtual void Advance() = 0;
    virtual bool IsNull() const = 0;
};

// Units of 1/1024 ms, as platform::TimeUnits.
using AudioClock = std::function<uint64_t()>;
// Receives each rendered block of the null device (interleaved stereo).
using AudioSink = std::function<void(std::span<const int16_t> samples)>;

// The null device: frame n is due when clock() - (clock at Start) reaches
// n / rate seconds. The sink may be empty.
std::unique_ptr<IAudioOutput> CreateNullAudioOutput(int rate, AudioClock clock, AudioSink sink = {});

// The rate of the null device and the rate asked of a sound card.
inline constexpr int kAudioRate = 48000;

}  // namespace velmora::platform
