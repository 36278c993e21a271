// Where a movie's sound track goes: the sound device's mixer, when there is
// one. Without a sink the sound track is not decoded at all.
#pragma once

#include <cstdint>
#include <span>

namespace velmora {

class IMovieSoundSink {
public:
    virtual ~IMovieSoundSink() = default;
    // The rate the samples are wanted at (per second and channel).
    virtual int GetSampleRate() const = 0;
    // Interleaved 16-bit stereo samples that begin at time (ms after the
    // movie's first picture; negative before it). Called on the decoding
    // thread, so implementations must be safe to call from there.
    virtual void Write(std::span<const int16_t> samples, double time) = 0;
    // Main thread: the movie's clock starts at time (ms), with its first
    // picture on the screen.
    virtual void Start(double time) {}
    // Main thread, once a frame while a movie plays.
    virtual void Update() {}
    // Main thread, once the decoder is stopped: the movie ended or was
    // closed, and what is queued is dropped.
    virtual void Stop() = 0;
};

}  // namespace velmora
