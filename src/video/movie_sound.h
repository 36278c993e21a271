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
    // The movie ended or was closed: what is queued is dropped.
    virtual void Stop() = 0;
};

}  // namespace velmora
