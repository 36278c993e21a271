// Pictures of a movie in the order they are due, decoded either on the
// caller's thread when asked (synchronous: the virtual clock of headless
// runs) or ahead on a worker thread into a small bounded queue.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "video/movie_decoder.h"

namespace velmora {

class IMovieSource {
public:
    virtual ~IMovieSource() = default;
    // The client area the pictures are made for (letterboxed inside it).
    virtual void SetClientSize(int width, int height) = 0;
    // The time of the next picture not yet taken; false when none is ready.
    virtual bool PeekNext(double& time) = 0;
    // Swaps the next picture into frame, whose old buffer is reused.
    virtual void TakeNext(SMovieFrame& frame) = 0;
    // True when no picture will come any more (besides those ready);
    // problem then says why, empty at a normal end.
    virtual bool IsFinished(std::string& problem) = 0;
    // Width / height of the movie as shown; 0 until it is known.
    virtual float GetAspect() = 0;
};

// Decodes when a picture is asked for.
class CSyncMovieSource : public IMovieSource {
public:
    CSyncMovieSource(int clientWidth, int clientHeight, IMovieSoundSink* sound);
    // True on failure; error says why.
    [[nodiscard]] bool Open(const std::string& path, std::string& error);
    [[nodiscard]] bool OpenMemory(std::span<const uint8_t> bytes, std::string& error);

    void SetClientSize(int width, int height) override;
    bool PeekNext(double& time) override;
    void TakeNext(SMovieFrame& frame) override;
    bool IsFinished(std::string& problem) override;
    float GetAspect() override { return m_decoder.GetAspect(); }

private:
    CMovieDecoder m_decoder;
    int m_clientWidth, m_clientHeight;
    SMovieFrame m_next;
    bool m_hasNext = false;
    bool m_finished = false;
    std::string m_problem;
};

// Opens and decodes on a thread of its own, a few pictures ahead. Closing
// (destruction) stops the thread within a picture's decoding time.
class CThreadedMovieSource : public IMovieSource {
public:
    CThreadedMovieSource(std::string path, int clientWidth, int clientHeight, IMovieSoundSink* sound,
                         size_t queueLength);
    ~CThreadedMovieSource() override;
    CThreadedMovieSource(const CThreadedMovieSource&) = delete;
    CThreadedMovieSource& operator=(const CThreadedMovieSource&) = delete;

    void SetClientSize(int width, int height) override;
    bool PeekNext(double& time) override;
    void TakeNext(SMovieFrame& frame) override;
    bool IsFinished(std::string& problem) override;
    float GetAspect() override;

private:
    void Run();

    const std::string m_path;
    IMovieSoundSink* m_sound;
    const size_t m_queueLength;
    CMovieDecoder m_decoder;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    // Everything below is guarded by the mutex.
    std::deque<SMovieFrame> m_queue;
    std::vector<SMovieFrame> m_spare;
    int m_clientWidth, m_clientHeight;
    float m_aspect = 0;
    bool m_stop = false;
    bool m_finished = false;
    std::string m_problem;
    // Last: it starts once the fields above are made.
    std::thread m_thread;
};

// The size pictures are made at for a client area: the letterboxed
// rectangle's.
void ChooseOutputSize(CMovieDecoder& decoder, int clientWidth, int clientHeight);

}  // namespace velmora
