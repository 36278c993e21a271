// Mixes every playing voice into the audio output. A voice is a buffer of
// stereo 16-bit frames at the output rate with a play cursor, a loop flag
// and a volume given as an attenuation in hundredths of a decibel.
//
// The output pulls frames on its own thread (a sound card) or on the main
// thread (the null device, see Advance). The main thread and that pull share
// the voices under one mutex, held only for copies and flag changes; the
// pull never allocates and never blocks on anything else.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "platform/audio_output.h"

namespace velmora {

// Linear gain in 1/65536 for an attenuation in hundredths of a decibel
// (-10000 and below: silence).
int32_t AttenuationToGain(int hundredthsDb);

class CMixerVoice {
public:
    // Frames of the buffer.
    size_t Frames() const { return m_frames; }

private:
    friend class CMixer;
    std::vector<int16_t> m_samples;
    size_t m_frames = 0;
    size_t m_cursor = 0;
    int32_t m_gain = 65536;
    bool m_playing = false;
    bool m_looping = false;
    bool m_attached = false;
};

class CMixer {
public:
    // output null means a null device on the process clock.
    explicit CMixer(std::unique_ptr<platform::IAudioOutput> output = nullptr);
    ~CMixer();
    CMixer(const CMixer&) = delete;
    CMixer& operator=(const CMixer&) = delete;

    // Replaces the output; voices made for the old rate keep their samples,
    // so this is for start-up, before anything plays.
    void SetOutput(std::unique_ptr<platform::IAudioOutput> output);
    int Rate() const { return m_rate; }
    bool IsNullOutput() const { return m_output->IsNull(); }

    // A silent, stopped voice of that many frames, attached to the mix; the
    // owner detaches it (Detach) before destroying it.
    std::unique_ptr<CMixerVoice> CreateVoice(size_t frames);
    // A voice that takes samples (interleaved stereo) as its buffer.
    std::unique_ptr<CMixerVoice> CreateVoice(std::vector<int16_t> samples);
    void Detach(CMixerVoice& voice);

    // Copies samples into the buffer from frame `at` on (cut at its end).
    void Write(CMixerVoice& voice, size_t at, std::span<const int16_t> samples);
    // Plays from frame `from`; a looping voice wraps at its end, another
    // stops there.
    void Play(CMixerVoice& voice, bool looping, size_t from);
    // Stops and rewinds to frame 0.
    void Stop(CMixerVoice& voice);
    size_t Cursor(CMixerVoice& voice);
    bool IsPlaying(CMixerVoice& voice);
    void SetAttenuation(CMixerVoice& voice, int hundredthsDb);

    // Lets the null device catch up with its clock (nothing for a card).
    void Advance();

    // Mixes frames into out (interleaved stereo): what the output calls.
    void Render(int16_t* out, int frames);

private:
    static void RenderCallback(void* user, int16_t* out, int frames);
    void Attach(CMixerVoice& voice);

    static constexpr int kBlockFrames = 2048;

    std::unique_ptr<platform::IAudioOutput> m_output;
    int m_rate = platform::kAudioRate;
    std::mutex m_mutex;
    // Reserved ahead so that attaching rarely allocates under the lock.
    std::vector<CMixerVoice*> m_voices;
    std::array<int32_t, kBlockFrames * 2> m_sum{};
};

}  // namespace velmora
