/*
 * Mixes 16-bit stereo voices into the output's buffer. The output pulls sound through
 * RenderCallback, which adds up the playing voices under m_mutex; the control methods change
 * voices under the same lock. They call Advance before locking, because Render takes m_mutex
 * itself and an output rendering from inside Advance would block on it. m_voices holds plain
 * pointers, so a voice must be detached before it is destroyed.
 */
#include "sound/mixer.h"

#include <algorithm>
#include <cmath>

#include "platform/clock.h"

namespace velmora {

// The gain is fixed point with 65536 as full volume; boosts are cut to that. -2000 (-20 dB) gives
// 65536 * 0.1, rounded to 6554.
int32_t AttenuationToGain(int hundredthsDb) {
    if (hundredthsDb <= -10000) return 0;
    if (hundredthsDb >= 0) return 65536;
    return static_cast<int32_t>(std::lround(65536.0 * std::pow(10.0, hundredthsDb / 2000.0)));
}

CMixer::CMixer(std::unique_ptr<platform::IAudioOutput> output) {
    m_voices.reserve(64);
    SetOutput(std::move(output));
}

CMixer::~CMixer() {
    // The output stops pulling before the voices and the lock go.
    m_output.reset();
}

void CMixer::SetOutput(std::unique_ptr<platform::IAudioOutput> output) {
    // The old output goes first, so that two never pull from this mixer at once. A null output
    // stands in for a missing one, which Advance relies on.
    m_output.reset();
    if (!output) output = platform::CreateNullAudioOutput(platform::kAudioRate, &platform::TimeUnits);
    m_output = std::move(output);
    m_rate = m_output->Rate();
    m_output->Start(&CMixer::RenderCallback, this);
}

void CMixer::Advance() { m_output->Advance(); }

std::unique_ptr<CMixerVoice> CMixer::CreateVoice(size_t frames) {
    return CreateVoice(std::vector<int16_t>(frames * 2, 0));
}

std::unique_ptr<CMixerVoice> CMixer::CreateVoice(std::vector<int16_t> samples) {
    auto voice = std::make_unique<CMixerVoice>();
    voice->m_frames = samples.size() / 2;
    voice->m_samples = std::move(samples);
    Attach(*voice);
    return voice;
}

void CMixer::Attach(CMixerVoice& voice) {
    Advance();
    std::lock_guard lock(m_mutex);
    m_voices.push_back(&voice);
    voice.m_attached = true;
}

void CMixer::Detach(CMixerVoice& voice) {
    Advance();
    std::lock_guard lock(m_mutex);
    if (!voice.m_attached) return;
    m_voices.erase(std::remove(m_voices.begin(), m_voices.end(), &voice), m_voices.end());
    voice.m_attached = false;
}

void CMixer::Write(CMixerVoice& voice, size_t at, std::span<const int16_t> samples) {
    Advance();
    std::lock_guard lock(m_mutex);
    if (at >= voice.m_frames) return;
    // at counts frames and samples.size() single values, hence the doubling. With 100 frames and
    // at = 90, at most 20 samples are copied and the rest is dropped.
    const size_t count = std::min(samples.size(), (voice.m_frames - at) * 2);
    std::copy_n(samples.begin(), count, voice.m_samples.begin() + static_cast<ptrdiff_t>(at * 2));
}

void CMixer::Play(CMixerVoice& voice, bool looping, size_t from) {
    Advance();
    std::lock_guard lock(m_mutex);
    voice.m_cursor = std::min(from, voice.m_frames);
    voice.m_looping = looping;
    // An empty voice must not count as playing: looping, it would keep Render's inner loop going
    // without progress.
    voice.m_playing = voice.m_frames > 0;
}

void CMixer::Stop(CMixerVoice& voice) {
    Advance();
    std::lock_guard lock(m_mutex);
    voice.m_playing = false;
    // A stopped voice reports cursor 0, whereas one that played to its end stays at m_frames.
    voice.m_cursor = 0;
}

size_t CMixer::Cursor(CMixerVoice& voice) {
    Advance();
    std::lock_guard lock(m_mutex);
    return voice.m_cursor;
}

bool CMixer::IsPlaying(CMixerVoice& voice) {
    Advance();
    std::lock_guard lock(m_mutex);
    return voice.m_playing;
}

void CMixer::SetAttenuation(CMixerVoice& voice, int hundredthsDb) {
    // Converted once here, not per sample.
    const int32_t gain = AttenuationToGain(hundredthsDb);
    Advance();
    std::lock_guard lock(m_mutex);
    voice.m_gain = gain;
}

void CMixer::RenderCallback(void* user, int16_t* out, int frames) { static_cast<CMixer*>(user)->Render(out, frames); }

void CMixer::Render(int16_t* out, int frames) {
    std::lock_guard lock(m_mutex);
    while (frames > 0) {
        const int block = std::min(frames, kBlockFrames);
        const size_t samples = static_cast<size_t>(block) * 2;
        std::fill_n(m_sum.begin(), samples, 0);
        for (CMixerVoice* voice : m_voices) {
            if (!voice->m_playing) continue;
            const int32_t gain = voice->m_gain;
            size_t done = 0;
            // A short looping voice goes round until the block is full: 100 frames in a 256-frame
            // block play twice, then 56 more.
            while (done < samples && voice->m_playing) {
                const size_t left = (voice->m_frames - voice->m_cursor) * 2;
                const size_t n = std::min(samples - done, left);
                const int16_t* source = voice->m_samples.data() + voice->m_cursor * 2;
                int32_t* sum = m_sum.data() + done;
                if (gain == 65536) {
                    for (size_t i = 0; i < n; ++i) sum[i] += source[i];
                } else if (gain != 0) {
                    // The product fits 32 bits: even -32768 * 65535 is -2147450880.
                    for (size_t i = 0; i < n; ++i) sum[i] += (source[i] * gain) >> 16;
                }
                done += n;
                voice->m_cursor += n / 2;
                if (voice->m_cursor >= voice->m_frames) {
                    if (voice->m_looping)
                        voice->m_cursor = 0;
                    else
                        voice->m_playing = false;
                }
            }
        }
        // Clamped only after all voices are added, so that opposite peaks can still cancel out.
        for (size_t i = 0; i < samples; ++i) out[i] = static_cast<int16_t>(std::clamp(m_sum[i], -32768, 32767));
        out += samples;
        frames -= block;
    }
}

}  // namespace velmora
