/*
 * Places timed stereo samples in a looping voice by counting in movie frames, so that frame f lies
 * at ring position f % m_ringFrames. Write touches just the queue, under the mutex, and the atomic
 * rate; the voice and the counters belong to the thread that calls Start, Update and Stop. Start
 * sets the counters and the cursor, regular Update calls refill the ring, and Stop takes
 * everything back to zero for the next movie.
 */
#include "video/mixer_movie_sound.h"

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

// Sound the ring holds ahead of the cursor, and what may wait in the queue
// (a decoder far ahead of the clock loses the rest).
constexpr int kRingSeconds = 2;
constexpr int kQueueSeconds = 4;
constexpr size_t kZeroFrames = 4096;

}  // namespace

CMixerMovieSound::CMixerMovieSound(CMixer& mixer) : m_mixer(mixer), m_rate(mixer.Rate()) {}

CMixerMovieSound::~CMixerMovieSound() {
    if (m_voice) m_mixer.Detach(*m_voice);
}

void CMixerMovieSound::Write(std::span<const int16_t> samples, double time) {
    const int rate = m_rate.load();
    const auto frames = int64_t(samples.size() / 2);
    if (frames == 0 || rate <= 0) return;
    // Times outside a movie's length are nonsense: such sound follows on.
    if (!std::isfinite(time) || std::fabs(time) > 1e10) time = 0;
    SChunk chunk;
    chunk.frame = std::llround(time * rate / 1000.0);
    std::lock_guard lock(m_mutex);
    // At 44100 Hz a chunk that would take the count past 176400 frames is dropped whole.
    if (m_queuedFrames + frames > int64_t(rate) * kQueueSeconds) return;
    chunk.samples.assign(samples.begin(), samples.begin() + ptrdiff_t(frames * 2));
    m_queuedFrames += frames;
    m_queue.push_back(std::move(chunk));
}

void CMixerMovieSound::Start(double time) {
    const int rate = m_rate.load();
    if (rate <= 0) return;
    if (!m_voice) {
        m_ringFrames = size_t(rate) * kRingSeconds;
        m_voice = m_mixer.CreateVoice(m_ringFrames);
    }
    const int64_t at = std::isfinite(time) && time > 0 ? std::llround(std::min(time, 1e10) * rate / 1000.0) : 0;
    // Sound queued for times before the start is never played.
    Silence(m_silenced, at);
    m_played = m_silenced = at;
    // With a ring of 88200 frames, a start at frame 110250 puts the cursor at 22050 and the pass
    // start at 88200.
    m_lastCursor = size_t(at % int64_t(m_ringFrames));
    m_passStart = at - int64_t(m_lastCursor);
    m_mixer.Play(*m_voice, true, m_lastCursor);
    m_playing = true;
    Update();
}

void CMixerMovieSound::Update() {
    std::deque<SChunk> chunks;
    {
        std::lock_guard lock(m_mutex);
        chunks.swap(m_queue);
        m_queuedFrames = 0;
    }
    // Before the clock starts there is no ring and everything waits.
    int64_t limit = 0;
    if (m_voice) {
        const auto ring = int64_t(m_ringFrames);
        if (m_playing) {
            const size_t cursor = m_mixer.Cursor(*m_voice);
            // A cursor behind the last one has wrapped once. Two wraps between calls would look
            // like one, so Update must run more often than the ring's two seconds.
            if (cursor < m_lastCursor) m_passStart += ring;
            m_lastCursor = cursor;
            m_played = m_passStart + int64_t(cursor);
            Silence(m_silenced, m_played);
            m_silenced = std::max(m_silenced, m_played);
        }
        // Leaves room for what the device has taken beyond the cursor.
        limit = m_played + ring - ring / 8;
    }
    while (!chunks.empty()) {
        SChunk& chunk = chunks.front();
        const auto frames = int64_t(chunk.samples.size() / 2);
        // Sound that would overlap what is already written is moved behind it, not cut.
        const int64_t start = std::max(chunk.frame, m_written);
        if (start >= limit) break;
        // Frames the cursor has passed are skipped: with start 1000 and m_played 1500 the first
        // 500 frames are left out.
        const int64_t from = std::max(start, m_played);
        const int64_t to = std::min(start + frames, limit);
        if (to > from) WriteRing(from, chunk.samples.data() + (from - start) * 2, to - from);
        m_written = std::max(m_written, to);
        if (to < start + frames) {
            // The rest waits until the cursor has moved on.
            chunk.samples.erase(chunk.samples.begin(), chunk.samples.begin() + ptrdiff_t((to - start) * 2));
            chunk.frame = to;
            break;
        }
        chunks.pop_front();
    }
    if (chunks.empty()) return;
    std::lock_guard lock(m_mutex);
    // Going backwards with push_front restores the order and keeps these chunks before what the
    // decoder queued meanwhile.
    for (auto it = chunks.rbegin(); it != chunks.rend(); ++it) {
        m_queuedFrames += int64_t(it->samples.size() / 2);
        m_queue.push_front(std::move(*it));
    }
}

void CMixerMovieSound::Stop() {
    {
        std::lock_guard lock(m_mutex);
        m_queue.clear();
        m_queuedFrames = 0;
    }
    if (m_voice) {
        m_mixer.Stop(*m_voice);
        // The voice may be reused, so no old sound may stay in its ring for the next Start.
        WriteRing(0, nullptr, int64_t(m_ringFrames));
    }
    m_playing = false;
    m_passStart = m_played = m_written = m_silenced = 0;
    m_lastCursor = 0;
    // The output may have changed since (it is chosen at start-up).
    const int rate = m_mixer.Rate();
    if (m_voice && size_t(rate) * kRingSeconds != m_ringFrames) {
        m_mixer.Detach(*m_voice);
        m_voice.reset();
    }
    m_rate = rate;
}

void CMixerMovieSound::Silence(int64_t from, int64_t to) {
    if (!m_voice || to <= from) return;
    // Frames further back than one ring share positions with later ones, so clearing one ring
    // length is enough.
    from = std::max(from, to - int64_t(m_ringFrames));
    WriteRing(from, nullptr, to - from);
}

void CMixerMovieSound::WriteRing(int64_t from, const int16_t* samples, int64_t frames) {
    if (!m_voice || from < 0) return;
    if (!samples && m_zeros.empty()) m_zeros.assign(kZeroFrames * 2, 0);
    const auto ring = int64_t(m_ringFrames);
    while (frames > 0) {
        // A run over the ring's end is split: in a ring of 88200, 500 frames from frame 88000
        // become 200 at position 88000 and 300 at position 0.
        const int64_t position = from % ring;
        int64_t count = std::min(frames, ring - position);
        if (!samples) count = std::min<int64_t>(count, int64_t(kZeroFrames));
        const int16_t* source = samples ? samples : m_zeros.data();
        m_mixer.Write(*m_voice, size_t(position), std::span<const int16_t>(source, size_t(count) * 2));
        if (samples) samples += count * 2;
        from += count;
        frames -= count;
    }
}

}  // namespace velmora
