// The WAVE and Vorbis decoders on any bytes: open, read to the end, rewind
// and read again, then the whole-sound player's conversion on what opened.
//
//   clang++ -fsanitize=fuzzer,address -std=c++20 -Isrc \
//     fuzz/sound_decode/sound_decode_fuzz.cpp src/sound/{wave,vorbis,sound,pcm_converter,mixer,sound_player}.cpp \
//     src/platform/{audio_output,clock}.cpp src/file/{file,file_factory}.cpp src/platform/file_system.cpp \
//     src/platform/charset.cpp src/base/log.cpp \
//     $(pkg-config --cflags --libs vorbisfile libswresample libavutil) -o sound_decode_fuzz
//   ./sound_decode_fuzz fuzz/sound_decode/corpus
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "file/file.h"
#include "sound/sound_player.h"
#include "sound/vorbis.h"
#include "sound/wave.h"

namespace {

// The input as an open file.
class CBytesFile : public velmora::CFile {
public:
    CBytesFile(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    size_t Read(void* buffer, size_t length) override {
        const size_t count = m_position < m_size ? std::min(length, m_size - m_position) : 0;
        if (count) std::memcpy(buffer, m_data + m_position, count);
        m_position += count;
        return count;
    }
    int Seek(int64_t offset, int origin) override {
        const int64_t base = origin == 0 ? 0 : origin == 1 ? int64_t(m_position) : int64_t(m_size);
        if (base + offset < 0 || base + offset > int64_t(m_size)) return -1;
        m_position = size_t(base + offset);
        return 0;
    }
    int64_t Tell() override { return int64_t(m_position); }
    int64_t Size() override { return int64_t(m_size); }
    int Close() override { return 0; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
};

void ReadToEnd(velmora::ISound& sound) {
    std::vector<uint8_t> buffer(4096);
    // Bounded: a decoder that never ends is a finding too.
    for (int i = 0; i < 100000; ++i) {
        const int n = sound.Read(buffer);
        if (n < static_cast<int>(buffer.size())) return;
    }
    __builtin_trap();
}

template <class TSound>
void Run(const uint8_t* data, size_t size) {
    auto sound = std::make_shared<TSound>();
    if (sound->Open(std::make_shared<CBytesFile>(data, size))) return;
    ReadToEnd(*sound);
    sound->Rewind();
    ReadToEnd(*sound);
    static velmora::CMixer mixer(velmora::platform::CreateNullAudioOutput(48000, [] { return uint64_t{0}; }));
    velmora::CDeviceSound player(mixer);
    if (!player.Open(sound, true)) (void)player.Play(false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Run<velmora::CWave>(data, size);
    Run<velmora::CVorbis>(data, size);
    return 0;
}
