// RIFF WAVE: PCM, 8 or 16 bits, mono or stereo, read straight from the file.
#pragma once

#include <memory>
#include <optional>

#include "file/file_factory.h"
#include "sound/sound.h"

namespace velmora {

class CWave : public ISound {
public:
    // factory opens the "_b" file an "_a" file chains into (may be null).
    explicit CWave(std::shared_ptr<IFileFactory> factory = nullptr) : m_factory(std::move(factory)) {}

    [[nodiscard]] bool Open(std::shared_ptr<CFile> file) override;
    int Read(std::span<uint8_t> buffer) override;
    void Rewind() override;
    int GetSampleRate() const override { return static_cast<int>(m_format.sampleRate); }
    int GetBitsPerSample() const override { return m_format.bitsPerSample; }
    int GetChannels() const override { return m_format.channels; }
    int64_t GetDataSize() const override { return static_cast<int64_t>(m_format.dataSize); }

private:
    struct SFormat {
        uint32_t sampleRate = 0;
        uint16_t bitsPerSample = 0;
        uint16_t channels = 0;
        uint32_t dataSize = 0;
        int64_t dataStart = 0;
    };
    // Reads the header of a file at its start; nullopt when it is not a
    // WAVE file this decoder plays or its sizes do not fit the file.
    static std::optional<SFormat> Parse(CFile& file);
    // Switches to the "_b" file when there is one of the same format.
    bool Chain();

    std::shared_ptr<IFileFactory> m_factory;
    std::shared_ptr<CFile> m_file;
    bool m_open = false;
    SFormat m_format;
    uint32_t m_position = 0;
};

}  // namespace velmora
