// Converts a decoder's PCM (8 or 16 bits, mono or stereo, any rate) to the
// mixer's format: stereo signed 16-bit at the output rate, through
// libswresample, so that 44.1 kHz or 22.05 kHz sources keep their pitch.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

struct SwrContext;

namespace velmora {

class CPcmConverter {
public:
    CPcmConverter() = default;
    ~CPcmConverter();
    CPcmConverter(const CPcmConverter&) = delete;
    CPcmConverter& operator=(const CPcmConverter&) = delete;

    // True on failure.
    [[nodiscard]] bool Init(int sourceRate, int sourceChannels, int sourceBits, int outputRate);
    // Forgets the history of the stream (the start of a new one).
    void Reset();
    // Appends the converted frames (interleaved stereo) to out. A partial
    // frame at the end of in waits for the next call. True on failure.
    [[nodiscard]] bool Convert(std::span<const uint8_t> in, std::vector<int16_t>& out);
    // Appends what the resampler still holds: the end of the stream.
    [[nodiscard]] bool Flush(std::vector<int16_t>& out);

    // Output frames for sourceFrames input frames, rounded up.
    int64_t OutputFrames(int64_t sourceFrames) const;
    int FrameBytes() const { return m_frameBytes; }

private:
    bool Run(const uint8_t* in, int frames, std::vector<int16_t>& out);

    SwrContext* m_context = nullptr;
    int m_sourceRate = 0;
    int m_outputRate = 0;
    int m_frameBytes = 0;
    std::vector<uint8_t> m_carry;
};

}  // namespace velmora
