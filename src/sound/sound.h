// A decoder: turns a sound file into 8-bit or 16-bit PCM, read in order
// from the first sample, with a way back to the start.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "file/file.h"

namespace velmora {

class ISound {
public:
    virtual ~ISound() = default;
    // Parses the file (read from its start). True on failure.
    [[nodiscard]] virtual bool Open(std::shared_ptr<CFile> file) = 0;
    // Bytes written: less than asked at the end of the data; -1 when the
    // decoder is not open (0 for WAVE).
    virtual int Read(std::span<uint8_t> buffer) = 0;
    // Back to the first sample.
    virtual void Rewind() = 0;
    virtual int GetSampleRate() const = 0;
    // 8 or 16.
    virtual int GetBitsPerSample() const = 0;
    // 1 or 2.
    virtual int GetChannels() const = 0;
    // Bytes of PCM in the whole sound.
    virtual int64_t GetDataSize() const = 0;
};

// Rates outside these bounds are refused: no real sound has them, and a
// resampler asked for them would need absurd buffers.
inline constexpr int kMinSampleRate = 1000;
inline constexpr int kMaxSampleRate = 384000;

// "dir\bgm_a.ogg" -> "dir\bgm_b.ogg": the file an intro chains into when it
// runs out; empty when the name does not end in "_a" before its extension.
std::string ChainedSoundName(const std::string& name);

}  // namespace velmora
