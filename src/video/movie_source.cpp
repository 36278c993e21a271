/*
 * Supplies timed movie pictures through two sources with one interface, both sizing their output
 * to the letterboxed rectangle of the client area. The synchronous source decodes inside PeekNext
 * and holds a single picture until TakeNext. The threaded one runs a worker that opens the file
 * and fills a bounded queue, while the caller peeks and takes from its front. The mutex guards the
 * queue, the spare buffers, the client size and the end state, but the decoder runs outside it, so
 * callers don't wait for a picture to decode.
 */
#include "video/movie_source.h"

#include <utility>

#include "video/movie_rect.h"

namespace velmora {

// Only the size of the rectangle is used here; its position is left to whoever draws the picture.
void ChooseOutputSize(CMovieDecoder& decoder, int clientWidth, int clientHeight) {
    const CRect rect = ComputeMovieRect(clientWidth, clientHeight, decoder.GetAspect());
    decoder.SetOutputSize(rect.GetWidth(), rect.GetHeight());
}

// ---- CSyncMovieSource ----

CSyncMovieSource::CSyncMovieSource(int clientWidth, int clientHeight, IMovieSoundSink* sound)
    : m_clientWidth(clientWidth), m_clientHeight(clientHeight) {
    m_decoder.SetSoundSink(sound);
    // One thread gives the same pictures and keeps runs easy to follow.
    m_decoder.SetThreadCount(1);
}

bool CSyncMovieSource::Open(const std::string& path, std::string& error) {
    // The decoder returns true on failure. The size can be chosen only after a successful open,
    // because it depends on the movie's aspect.
    if (m_decoder.Open(path, error)) return true;
    ChooseOutputSize(m_decoder, m_clientWidth, m_clientHeight);
    return false;
}

bool CSyncMovieSource::OpenMemory(std::span<const uint8_t> bytes, std::string& error) {
    if (m_decoder.OpenMemory(bytes, error)) return true;
    ChooseOutputSize(m_decoder, m_clientWidth, m_clientHeight);
    return false;
}

void CSyncMovieSource::SetClientSize(int width, int height) {
    m_clientWidth = width;
    m_clientHeight = height;
    ChooseOutputSize(m_decoder, width, height);
}

bool CSyncMovieSource::PeekNext(double& time) {
    // Decodes only when nothing is held, so repeated peeks return the same picture's time. After
    // an end or an error the decoder is not asked again.
    if (!m_hasNext && !m_finished) {
        switch (m_decoder.Next(m_next, m_problem)) {
        case CMovieDecoder::EResult::PICTURE: m_hasNext = true; break;
        case CMovieDecoder::EResult::END: m_finished = true; break;
        case CMovieDecoder::EResult::ERROR: m_finished = true; break;
        }
    }
    if (m_hasNext) time = m_next.time;
    return m_hasNext;
}

void CSyncMovieSource::TakeNext(SMovieFrame& frame) {
    if (!m_hasNext) return;
    // The caller's old buffer ends up in m_next, where the next decode can reuse it.
    std::swap(frame, m_next);
    m_hasNext = false;
}

bool CSyncMovieSource::IsFinished(std::string& problem) {
    problem = m_problem;
    return m_finished;
}

// ---- CThreadedMovieSource ----

CThreadedMovieSource::CThreadedMovieSource(std::string path, int clientWidth, int clientHeight, IMovieSoundSink* sound,
                                           size_t queueLength)
    : m_path(std::move(path)),
      m_sound(sound),
      m_queueLength(queueLength < 1 ? 1 : queueLength),
      m_clientWidth(clientWidth),
      m_clientHeight(clientHeight),
      m_thread([this] { Run(); }) {}

CThreadedMovieSource::~CThreadedMovieSource() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the mutex so that the worker cannot miss it between testing its wait condition
        // and going to sleep.
        m_stop = true;
    }
    // The worker may be inside the decoder or waiting for room in the queue, so both are signalled
    // before the join.
    m_decoder.Interrupt();
    m_wake.notify_all();
    m_thread.join();
}

// The worker's whole life: open, then decode until the end, an error or a stop. Failure to open is
// reported through IsFinished, since the constructor has already returned.
void CThreadedMovieSource::Run() {
    m_decoder.SetSoundSink(m_sound);
    std::string error;
    const bool failed = m_decoder.Open(m_path, error);
    int width = 0, height = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (failed) {
            m_finished = true;
            m_problem = error;
            return;
        }
        m_aspect = m_decoder.GetAspect();
        width = m_clientWidth;
        height = m_clientHeight;
    }
    for (;;) {
        SMovieFrame frame;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // With a length of 3 the worker sleeps while three pictures are queued. The
            // constructor raises a length of 0 to 1, as otherwise this could pass only on a stop.
            m_wake.wait(lock, [this] { return m_stop || m_queue.size() < m_queueLength; });
            if (m_stop) return;
            // Reuses the buffer of a picture already taken, if there is one.
            if (!m_spare.empty()) {
                frame = std::move(m_spare.back());
                m_spare.pop_back();
            }
            width = m_clientWidth;
            height = m_clientHeight;
        }
        // Applied before each picture, so a resize affects the next one decoded while those
        // already queued keep their old size.
        ChooseOutputSize(m_decoder, width, height);
        const CMovieDecoder::EResult result = m_decoder.Next(frame, error);
        std::lock_guard<std::mutex> lock(m_mutex);
        if (result == CMovieDecoder::EResult::PICTURE) {
            m_queue.push_back(std::move(frame));
            continue;
        }
        m_finished = true;
        // An error that arrives after a stop was requested is not reported as the movie's problem.
        if (result == CMovieDecoder::EResult::ERROR && !m_stop) m_problem = error;
        return;
    }
}

void CThreadedMovieSource::SetClientSize(int width, int height) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clientWidth = width;
    m_clientHeight = height;
}

bool CThreadedMovieSource::PeekNext(double& time) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_queue.empty()) return false;
    time = m_queue.front().time;
    return true;
}

void CThreadedMovieSource::TakeNext(SMovieFrame& frame) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_queue.empty()) return;
        std::swap(frame, m_queue.front());
        // After the swap the front holds the caller's old buffer, which goes back to the worker.
        m_spare.push_back(std::move(m_queue.front()));
        m_queue.pop_front();
    }
    // There is room in the queue again, so a waiting worker can go on.
    m_wake.notify_all();
}

bool CThreadedMovieSource::IsFinished(std::string& problem) {
    std::lock_guard<std::mutex> lock(m_mutex);
    problem = m_problem;
    // Can be true while pictures are still queued, so callers should drain PeekNext before
    // treating the movie as over.
    return m_finished;
}

float CThreadedMovieSource::GetAspect() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_aspect;
}

}  // namespace velmora
