/*
 * Puts a fixed 44-byte header in front of little-endian samples and goes back at the end to patch
 * its two size fields. Open writes the header with both sizes zero, Write appends samples and
 * counts their bytes in m_dataBytes, and Close turns that count into the sizes at offsets 4 and
 * 40. Once m_failed is set, Write drops its input and Close reports the failure.
 */
#include "sound/wave_writer.h"

#include <array>
#include <cstring>
#include <vector>

#include "file/byte_order.h"

namespace velmora {

namespace {
void Store16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
// The largest data chunk a RIFF size field can describe.
constexpr uint64_t kMaxData = 0xFFFFFFFFu - 36;
}  // namespace

CWaveWriter::~CWaveWriter() { Close(); }

bool CWaveWriter::Open(const std::string& path, int rate, int channels) {
    Close();
    m_file = std::fopen(path.c_str(), "wb");
    if (!m_file) return true;
    m_dataBytes = 0;
    m_failed = false;
    std::array<uint8_t, 44> header{};
    std::memcpy(header.data(), "RIFF", 4);
    std::memcpy(header.data() + 8, "WAVEfmt ", 8);
    Store32(header.data() + 16, 16);
    Store16(header.data() + 20, 1);
    Store16(header.data() + 22, static_cast<uint16_t>(channels));
    Store32(header.data() + 24, static_cast<uint32_t>(rate));
    // Bytes per second: 44100 Hz in stereo gives 44100 * 2 * 2 = 176400.
    Store32(header.data() + 28, static_cast<uint32_t>(rate * channels * 2));
    Store16(header.data() + 32, static_cast<uint16_t>(channels * 2));
    Store16(header.data() + 34, 16);
    std::memcpy(header.data() + 36, "data", 4);
    if (std::fwrite(header.data(), 1, header.size(), m_file) != header.size()) m_failed = true;
    return false;
}

void CWaveWriter::Write(std::span<const int16_t> samples) {
    if (!m_file || m_failed) return;
    // A block that would pass kMaxData is dropped whole, because Close stores 36 + m_dataBytes in
    // 32 bits.
    if (m_dataBytes + samples.size() * 2 > kMaxData) {
        m_failed = true;
        return;
    }
    std::vector<uint8_t> bytes(samples.size() * 2);
    for (size_t i = 0; i < samples.size(); ++i) Store16(bytes.data() + i * 2, static_cast<uint16_t>(samples[i]));
    if (std::fwrite(bytes.data(), 1, bytes.size(), m_file) != bytes.size()) m_failed = true;
    m_dataBytes += bytes.size();
}

bool CWaveWriter::Close() {
    // A second Close touches no file and returns the same result, so the destructor may follow an
    // explicit Close.
    if (!m_file) return m_failed;
    std::array<uint8_t, 4> size{};
    Store32(size.data(), static_cast<uint32_t>(36 + m_dataBytes));
    if (std::fseek(m_file, 4, SEEK_SET) != 0 || std::fwrite(size.data(), 1, 4, m_file) != 4) m_failed = true;
    Store32(size.data(), static_cast<uint32_t>(m_dataBytes));
    if (std::fseek(m_file, 40, SEEK_SET) != 0 || std::fwrite(size.data(), 1, 4, m_file) != 4) m_failed = true;
    if (std::fclose(m_file) != 0) m_failed = true;
    m_file = nullptr;
    return m_failed;
}

}  // namespace velmora
