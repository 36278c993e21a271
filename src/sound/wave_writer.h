// Writes 16-bit PCM as a RIFF WAVE file as it comes, with the sizes filled
// in when it is closed: the audio dump of headless runs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace velmora {

class CWaveWriter {
public:
    CWaveWriter() = default;
    ~CWaveWriter();
    CWaveWriter(const CWaveWriter&) = delete;
    CWaveWriter& operator=(const CWaveWriter&) = delete;

    // True on failure.
    [[nodiscard]] bool Open(const std::string& path, int rate, int channels);
    // Interleaved samples; a write error is kept for Close.
    void Write(std::span<const int16_t> samples);
    // Writes the sizes and closes. True when anything failed.
    bool Close();
    bool IsOpen() const { return m_file != nullptr; }

private:
    std::FILE* m_file = nullptr;
    uint64_t m_dataBytes = 0;
    bool m_failed = false;
};

}  // namespace velmora
