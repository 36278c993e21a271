// Ogg Vorbis: the whole file is held in memory and decoded on demand to
// 16-bit signed little-endian PCM.
#pragma once

#include <memory>
#include <vector>

#include "file/file_factory.h"
#include "sound/sound.h"

namespace velmora {

class CVorbis : public ISound {
public:
    // factory opens the "_b" file an "_a" file chains into (may be null).
    explicit CVorbis(std::shared_ptr<IFileFactory> factory = nullptr);
    ~CVorbis() override;
    CVorbis(const CVorbis&) = delete;
    CVorbis& operator=(const CVorbis&) = delete;

    [[nodiscard]] bool Open(std::shared_ptr<CFile> file) override;
    int Read(std::span<uint8_t> buffer) override;
    void Rewind() override;
    int GetSampleRate() const override { return m_sampleRate; }
    int GetBitsPerSample() const override { return 16; }
    int GetChannels() const override { return m_channels; }
    int64_t GetDataSize() const override { return m_dataSize; }

    // The largest file held in memory.
    static constexpr size_t kMaxFileSize = size_t{64} << 20;

private:
    // The file's bytes and the decoder reading them through callbacks; kept
    // behind a pointer because the decoder holds the address of the stream.
    struct SStream;
    // Opens a stream on bytes; null when they are not a Vorbis stream this
    // decoder plays.
    static std::unique_ptr<SStream> OpenStream(std::vector<uint8_t> bytes);
    bool Chain();

    std::shared_ptr<IFileFactory> m_factory;
    std::shared_ptr<CFile> m_file;
    std::unique_ptr<SStream> m_stream;
    int m_sampleRate = 0;
    int m_channels = 0;
    int64_t m_dataSize = 0;
};

}  // namespace velmora
