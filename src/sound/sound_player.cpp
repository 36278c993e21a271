#include "sound/sound_player.h"

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {
// Bytes asked of a decoder at a time, in frames of the source.
constexpr size_t kReadFrames = 4096;
// A one-shot sound is decoded in pieces of this many output frames.
constexpr size_t kWholePiece = size_t{1} << 16;
}  // namespace

int VolumeToAttenuation(int volume) {
    if (volume >= 1000) return 0;
    if (volume <= 0) return -10000;
    return static_cast<int>(std::trunc(2000.0 * std::log10(volume / 1000.0)));
}

CDeviceSound::~CDeviceSound() { Close(); }

bool CDeviceSound::Open(std::shared_ptr<ISound> sound, bool wholeSound, int halfMs) {
    Close();
    if (!sound || halfMs <= 0) return true;
    if (m_converter.Init(sound->GetSampleRate(), sound->GetChannels(), sound->GetBitsPerSample(), m_mixer.Rate()))
        return true;
    m_halfFrames = std::max<size_t>(1, static_cast<size_t>(m_mixer.Rate()) * static_cast<size_t>(halfMs) / 1000);
    m_readBuffer.assign(kReadFrames * static_cast<size_t>(m_converter.FrameBytes()), 0);
    if (!wholeSound) {
        m_voice = m_mixer.CreateVoice(2 * m_halfFrames);
        m_mixer.SetAttenuation(*m_voice, VolumeToAttenuation(m_volume));
    }
    m_sound = std::move(sound);
    m_wholeSound = wholeSound;
    return false;
}

void CDeviceSound::Close() {
    m_state = 0;
    if (m_voice) m_mixer.Detach(*m_voice);
    m_voice.reset();
    m_sound.reset();
    m_pending.clear();
    m_pendingAt = 0;
}

void CDeviceSound::Restart() {
    m_sound->Rewind();
    m_converter.Reset();
    m_pending.clear();
    m_pendingAt = 0;
    m_sourceDone = false;
    m_endCountdown = 0;
}

CDeviceSound::SFill CDeviceSound::Fill(size_t frames, bool loop, std::vector<int16_t>& out) {
    SFill result;
    const size_t start = out.size();
    const size_t want = frames * 2;
    bool rewound = false;
    while (out.size() - start < want) {
        if (m_pendingAt < m_pending.size()) {
            const size_t n = std::min(m_pending.size() - m_pendingAt, want - (out.size() - start));
            out.insert(out.end(), m_pending.begin() + static_cast<ptrdiff_t>(m_pendingAt),
                       m_pending.begin() + static_cast<ptrdiff_t>(m_pendingAt + n));
            m_pendingAt += n;
            continue;
        }
        m_pending.clear();
        m_pendingAt = 0;
        if (m_sourceDone) break;
        const int got = m_sound->Read(m_readBuffer);
        if (got < 0) {
            result.failed = true;
            break;
        }
        if (got > 0) {
            rewound = false;
            if (m_converter.Convert(std::span<const uint8_t>(m_readBuffer.data(), static_cast<size_t>(got)),
                                    m_pending)) {
                result.failed = true;
                break;
            }
        }
        if (static_cast<size_t>(got) < m_readBuffer.size()) {
            // At the end: round again when looping, unless the sound gave
            // nothing even from its start.
            if (loop && !(got == 0 && rewound)) {
                m_sound->Rewind();
                rewound = true;
            } else {
                if (m_converter.Flush(m_pending)) m_pending.clear();
                m_sourceDone = true;
            }
        }
    }
    result.frames = (out.size() - start) / 2;
    return result;
}

bool CDeviceSound::Play(bool loop) {
    if (!m_sound) return true;
    if (m_state != 0) Stop();
    Restart();
    return m_wholeSound ? PlayWhole(loop) : PlayStream(loop);
}

bool CDeviceSound::PlayWhole(bool loop) {
    if (m_voice) m_mixer.Detach(*m_voice);
    m_voice.reset();
    std::vector<int16_t> samples;
    // The claimed size only guides the first reservation; what is kept
    // grows with what really decodes.
    const int64_t frameBytes = m_converter.FrameBytes();
    const int64_t claimed = m_converter.OutputFrames(m_sound->GetDataSize() / frameBytes) + 64;
    samples.reserve(static_cast<size_t>(std::clamp<int64_t>(claimed, 0, int64_t{1} << 22)) * 2);
    for (;;) {
        const SFill fill = Fill(kWholePiece, false, samples);
        if (fill.failed) return true;
        if (static_cast<int64_t>(samples.size() / 2) > kMaxWholeFrames) return true;
        if (fill.frames < kWholePiece) break;
    }
    if (samples.empty()) return true;
    m_voice = m_mixer.CreateVoice(std::move(samples));
    m_mixer.SetAttenuation(*m_voice, VolumeToAttenuation(m_volume));
    m_mixer.Play(*m_voice, loop, 0);
    m_state = loop ? 2 : 1;
    return false;
}

bool CDeviceSound::PlayStream(bool loop) {
    if (!m_voice) return true;
    m_fill.clear();
    const SFill fill = Fill(2 * m_halfFrames, loop, m_fill);
    if (fill.failed || fill.frames == 0) return true;
    if (fill.frames < 2 * m_halfFrames) {
        m_fill.resize(4 * m_halfFrames, 0);
        m_endCountdown = 2;
    }
    m_mixer.Write(*m_voice, 0, m_fill);
    // The ring always wraps; the end of a sound played once is silence
    // followed by a stop (Update).
    m_mixer.Play(*m_voice, true, 0);
    m_state = loop ? 2 : 1;
    // Both halves are full: the first is refilled once the cursor leaves it.
    m_nextHalf = false;
    return false;
}

void CDeviceSound::Update() {
    if (m_state == 0 || !m_voice) return;
    if (m_wholeSound) {
        if (m_state == 1 && !m_mixer.IsPlaying(*m_voice)) {
            Stop();
            Finish();
        }
        return;
    }
    const size_t cursor = m_mixer.Cursor(*m_voice);
    if (!m_nextHalf && cursor >= m_halfFrames)
        RefillHalf(0);
    else if (m_nextHalf && cursor < m_halfFrames)
        RefillHalf(m_halfFrames);
}

void CDeviceSound::RefillHalf(size_t at) {
    m_fill.clear();
    const SFill fill = Fill(m_halfFrames, m_state == 2, m_fill);
    if (fill.failed) {
        // The sound cannot go on (its file went away): it ends here.
        Stop();
        Finish();
        return;
    }
    const bool shortRead = fill.frames < m_halfFrames;
    if (shortRead) m_fill.resize(m_halfFrames * 2, 0);
    m_mixer.Write(*m_voice, at, m_fill);
    m_nextHalf = !m_nextHalf;
    if (!shortRead) return;
    if (m_state == 2) {
        // A loop that gives nothing from its start cannot go on.
        Stop();
        Finish();
        return;
    }
    // Played once: stop two refills after the data ran out, once the tail
    // has been heard.
    if (m_endCountdown == 0) {
        m_endCountdown = 2;
    } else if (--m_endCountdown == 0) {
        Stop();
        Finish();
    }
}

void CDeviceSound::Stop() {
    m_state = 0;
    if (m_voice) m_mixer.Stop(*m_voice);
}

void CDeviceSound::Finish() {
    // Copied: the handler may replace or clear itself.
    FinishHandler handler = m_finishHandler;
    if (handler) handler();
}

void CDeviceSound::SetVolume(int volume) {
    m_volume = std::clamp(volume, 0, 1000);
    if (m_voice) m_mixer.SetAttenuation(*m_voice, VolumeToAttenuation(m_volume));
}

}  // namespace velmora
