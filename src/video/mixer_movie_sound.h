// A movie's sound track in the sound device's mixer: the decoder queues
// samples from its thread, and the main thread moves them into a looping
// ring voice ahead of its play cursor and silences what was played, so the
// sound follows the movie's clock and stops with it.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "sound/mixer.h"
#include "video/movie_sound.h"

namespace velmora {

class CMixerMovieSound : public IMovieSoundSink {
public:
    // The mixer must outlive this object.
    explicit CMixerMovieSound(CMixer& mixer);
    ~CMixerMovieSound() override;
    CMixerMovieSound(const CMixerMovieSound&) = delete;
    CMixerMovieSound& operator=(const CMixerMovieSound&) = delete;

    int GetSampleRate() const override { return m_rate.load(); }
    void Write(std::span<const int16_t> samples, double time) override;
    void Start(double time) override;
    void Update() override;
    void Stop() override;

    // Frames of the ring; sound further ahead of the play cursor is dropped.
    size_t RingFrames() const { return m_ringFrames; }

private:
    struct SChunk {
        std::vector<int16_t> samples;
        // Movie time as frames at the sample rate.
        int64_t frame = 0;
    };
    // Writes frames [from, to) of the movie's sound (all zero for null).
    void WriteRing(int64_t from, const int16_t* samples, int64_t frames);
    void Silence(int64_t from, int64_t to);

    CMixer& m_mixer;
    std::atomic<int> m_rate;
    std::mutex m_mutex;
    // Guarded by the mutex: what the decoder sent since the last Update.
    std::deque<SChunk> m_queue;
    int64_t m_queuedFrames = 0;

    // Main thread only.
    std::unique_ptr<CMixerVoice> m_voice;
    size_t m_ringFrames = 0;
    bool m_playing = false;
    // Movie frame at ring position 0 of the cursor's current pass.
    int64_t m_passStart = 0;
    size_t m_lastCursor = 0;
    // Movie frames: where the cursor is, how far the ring is written, and
    // up to where played sound was silenced again.
    int64_t m_played = 0;
    int64_t m_written = 0;
    int64_t m_silenced = 0;
    std::vector<int16_t> m_zeros;
};

}  // namespace velmora
