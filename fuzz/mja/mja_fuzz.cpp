// The MJA reader on any bytes: the index walk, then every picture shown once
// in turn (decoded with its alpha picture when the flags say so).
#include <cstdint>
#include <cstring>
#include <memory>

#include "file/file.h"
#include "layer/mja.h"
#include "platform/clock.h"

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
        if (offset > int64_t(m_size) || offset < -int64_t(m_size) || base + offset < 0) return -1;
        m_position = size_t(base + offset);
        return 0;
    }
    int64_t Tell() override { return int64_t(m_position); }
    int64_t Size() override { return int64_t(m_size); }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velmora::platform::UseVirtualClock();
    auto file = std::make_shared<CBytesFile>(data, size);
    auto target = std::make_shared<velmora::CSurface>();
    velmora::CMja movie;
    if (movie.Open(target, file, false)) return 0;
    movie.Update();
    // Whatever the frame rate, a long step reaches each of the first
    // pictures in turn.
    for (size_t i = 0; i < movie.GetPictureCount() && i < 64 && movie.IsPlaying(); ++i) {
        velmora::platform::AdvanceVirtualClock(uint64_t(1) << 20);
        movie.Update();
    }
    return 0;
}
