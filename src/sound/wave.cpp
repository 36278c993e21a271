/*
 * Reads uncompressed RIFF/WAVE sound straight from its file. Parse walks the chunks, accepts mono
 * or stereo PCM of 8 or 16 bits and leaves the file at the first sample; Open and Chain adopt its
 * result. From then on m_position counts the bytes used of the data chunk and must match the
 * file's own position, which Read moves along and Rewind resets. After Chain both belong to the
 * following file, so Rewind returns to that one.
 */
#include "sound/wave.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "file/byte_order.h"

namespace velmora {

namespace {

// Little-endian on any machine: the hex bytes 10 27 give 0x2710, or 10000.
uint16_t Load16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

bool ReadExact(CFile& file, void* buffer, size_t length) { return file.Read(buffer, length) == length; }

// Skips chunks until one named id; leaves the file at its data and returns
// its size. Sizes are checked against the file before anything is skipped.
std::optional<uint32_t> FindChunk(CFile& file, int64_t fileSize, const char* id) {
    // Starts from the file's present position. Each pass moves ahead by at least the 8 bytes of a
    // header or gives up, so the walk ends.
    for (;;) {
        std::array<uint8_t, 8> header{};
        if (!ReadExact(file, header.data(), header.size())) return std::nullopt;
        const uint32_t size = Load32(header.data() + 4);
        const int64_t at = file.Tell();
        if (at < 0 || static_cast<int64_t>(size) > fileSize - at) return std::nullopt;
        if (std::memcmp(header.data(), id, 4) == 0) return size;
        // Chunks are padded to an even length.
        const int64_t next = at + static_cast<int64_t>(size) + (size & 1);
        // Data at 20 with size 5 puts the next header at 26, after one pad byte. In a file of 25
        // bytes the search fails here.
        if (next > fileSize || file.Seek(next, 0) != 0) return std::nullopt;
    }
}

}  // namespace

std::optional<CWave::SFormat> CWave::Parse(CFile& file) {
    const int64_t fileSize = file.Size();
    // The size written in the RIFF header is not used; the limits come from the real file size.
    if (fileSize < 12 || file.Seek(0, 0) != 0) return std::nullopt;
    std::array<uint8_t, 12> riff{};
    if (!ReadExact(file, riff.data(), riff.size())) return std::nullopt;
    if (std::memcmp(riff.data(), "RIFF", 4) != 0 || std::memcmp(riff.data() + 8, "WAVE", 4) != 0) return std::nullopt;

    const std::optional<uint32_t> fmtSize = FindChunk(file, fileSize, "fmt ");
    if (!fmtSize || *fmtSize < 16) return std::nullopt;
    // The chunk may be longer than the 16 bytes read below, so its end is noted for the seek past
    // the rest.
    const int64_t fmtEnd = file.Tell() + static_cast<int64_t>(*fmtSize);
    std::array<uint8_t, 16> fmt{};
    if (!ReadExact(file, fmt.data(), fmt.size())) return std::nullopt;
    const uint16_t formatTag = Load16(fmt.data());
    SFormat format;
    format.channels = Load16(fmt.data() + 2);
    format.sampleRate = Load32(fmt.data() + 4);
    const uint32_t bytesPerSecond = Load32(fmt.data() + 8);
    const uint16_t blockAlign = Load16(fmt.data() + 12);
    format.bitsPerSample = Load16(fmt.data() + 14);
    if (formatTag != 1 || (format.channels != 1 && format.channels != 2)) return std::nullopt;
    if (format.bitsPerSample != 8 && format.bitsPerSample != 16) return std::nullopt;
    if (format.sampleRate < static_cast<uint32_t>(kMinSampleRate) ||
        format.sampleRate > static_cast<uint32_t>(kMaxSampleRate))
        return std::nullopt;
    // Both derived fields must agree with the others: 16-bit stereo at 44100 needs a block of 4
    // bytes and 176400 bytes per second.
    const uint32_t frameBytes = format.channels * (format.bitsPerSample / 8u);
    if (blockAlign != frameBytes || bytesPerSecond != frameBytes * format.sampleRate) return std::nullopt;

    // Odd-sized fmt chunks are padded too.
    if (file.Seek(fmtEnd + (*fmtSize & 1), 0) != 0) return std::nullopt;
    // The search goes on from the end of fmt, so data has to follow it. A size of 1003 with 4-byte
    // frames is cut to 1000.
    const std::optional<uint32_t> dataSize = FindChunk(file, fileSize, "data");
    if (!dataSize) return std::nullopt;
    // Whole frames only.
    format.dataSize = *dataSize - *dataSize % frameBytes;
    format.dataStart = file.Tell();
    return format;
}

bool CWave::Open(std::shared_ptr<CFile> file) {
    // Closed first, so after a failed Open Read returns 0.
    m_open = false;
    m_file.reset();
    if (!file) return true;
    std::optional<SFormat> format = Parse(*file);
    if (!format) return true;
    m_file = std::move(file);
    m_format = *format;
    m_position = 0;
    m_open = true;
    return false;
}

bool CWave::Chain() {
    if (!m_factory) return true;
    const std::string name = ChainedSoundName(m_file->GetName());
    if (name.empty()) return true;
    std::shared_ptr<CFile> next = m_factory->Create();
    if (!next || next->Open(name)) return true;
    std::optional<SFormat> format = Parse(*next);
    // The player converts one format; a "_b" file of another is not played.
    if (!format || format->sampleRate != m_format.sampleRate || format->channels != m_format.channels ||
        format->bitsPerSample != m_format.bitsPerSample)
        return true;
    m_file = std::move(next);
    m_format = *format;
    m_position = 0;
    return false;
}

int CWave::Read(std::span<uint8_t> buffer) {
    if (!m_open) return 0;
    size_t done = 0;
    bool chained = false;
    while (done < buffer.size()) {
        // m_position does not pass dataSize, so the subtraction cannot wrap. With a buffer of 4096
        // and 1000 bytes left, the first pass reads 1000, the next finds 0 and chains, and the
        // third asks for up to 3096.
        const size_t want = std::min<size_t>(buffer.size() - done, m_format.dataSize - m_position);
        if (want > 0) {
            // Marking the data as used up after a short read keeps the loop from asking for the
            // same bytes for ever.
            const size_t got = m_file->Read(buffer.data() + done, want);
            done += got;
            m_position += static_cast<uint32_t>(got);
            // A file cut short or gone: its data ends here.
            if (got < want) m_position = m_format.dataSize;
            continue;
        }
        if (chained || Chain()) break;
        chained = true;
    }
    return static_cast<int>(done);
}

void CWave::Rewind() {
    if (!m_open) return;
    // If the seek fails, m_position stays as it was, so used-up data is not counted as unread
    // again.
    if (m_file->Seek(m_format.dataStart, 0) == 0) m_position = 0;
}

}  // namespace velmora
