/*
 * Decodes Ogg Vorbis with vorbisfile from a copy of the file held in memory. Open reads the bytes
 * and OpenStream checks them; Read then pulls PCM and, when a stream runs out, asks Chain for the
 * file that follows. Chain replaces the current stream, so a later Rewind starts the chained file
 * again, not the first one: in a loop an "_a" file plays once and its "_b" file repeats.
 */
#include "sound/vorbis.h"

#include <algorithm>
#include <cstring>

#include <vorbis/vorbisfile.h>

namespace velmora {

// cursor stays between 0 and bytes.size(), which ReadBytes relies on when it subtracts. open says
// whether file needs ov_clear.
struct CVorbis::SStream {
    std::vector<uint8_t> bytes;
    size_t cursor = 0;
    OggVorbis_File file{};
    bool open = false;

    ~SStream() {
        if (open) ov_clear(&file);
    }

    // Follows fread and counts whole items, not bytes: with 10 bytes left, size 4 and count 5 copy
    // 8 bytes and return 2.
    static size_t ReadBytes(void* out, size_t size, size_t count, void* source) {
        auto* s = static_cast<SStream*>(source);
        if (size == 0) return 0;
        const size_t left = s->bytes.size() - s->cursor;
        const size_t items = std::min(count, left / size);
        if (items == 0) return 0;
        std::memcpy(out, s->bytes.data() + s->cursor, items * size);
        s->cursor += items * size;
        return items;
    }
    static int SeekBytes(void* source, ogg_int64_t offset, int whence) {
        auto* s = static_cast<SStream*>(source);
        int64_t base = 0;
        if (whence == SEEK_CUR)
            base = static_cast<int64_t>(s->cursor);
        else if (whence == SEEK_END)
            base = static_cast<int64_t>(s->bytes.size());
        else if (whence != SEEK_SET)
            return -1;
        // The end itself is a valid position. In 100 bytes, SEEK_END with -20 gives 80, while +1
        // gives 101 and is refused with the cursor unmoved.
        const int64_t to = base + offset;
        if (to < 0 || to > static_cast<int64_t>(s->bytes.size())) return -1;
        s->cursor = static_cast<size_t>(to);
        return 0;
    }
    // The bytes belong to SStream, so the decoder has nothing to close.
    static int CloseBytes(void*) { return 0; }
    static long TellBytes(void* source) { return static_cast<long>(static_cast<SStream*>(source)->cursor); }

    // True on failure.
    bool Start() {
        // Serves both the first open and a rewind: the old decoder state is freed before a new one
        // is built from byte 0. open stays false on failure, so the destructor does not clear a
        // decoder that did not open.
        if (open) ov_clear(&file);
        open = false;
        cursor = 0;
        const ov_callbacks callbacks{&ReadBytes, &SeekBytes, &CloseBytes, &TellBytes};
        if (ov_open_callbacks(this, &file, nullptr, 0, callbacks) != 0) return true;
        open = true;
        return false;
    }
};

CVorbis::CVorbis(std::shared_ptr<IFileFactory> factory) : m_factory(std::move(factory)) {}

CVorbis::~CVorbis() = default;

std::unique_ptr<CVorbis::SStream> CVorbis::OpenStream(std::vector<uint8_t> bytes) {
    auto stream = std::make_unique<SStream>();
    stream->bytes = std::move(bytes);
    if (stream->Start()) return nullptr;
    OggVorbis_File& vf = stream->file;
    const vorbis_info* info = ov_info(&vf, -1);
    if (!info || (info->channels != 1 && info->channels != 2) || info->rate < kMinSampleRate ||
        info->rate > kMaxSampleRate)
        return nullptr;
    // Every link of a chained file must match the first: the output is one
    // stream of one format.
    const long links = ov_streams(&vf);
    for (long i = 1; i < links; ++i) {
        const vorbis_info* link = ov_info(&vf, static_cast<int>(i));
        if (!link || link->channels != info->channels || link->rate != info->rate) return nullptr;
    }
    if (ov_pcm_total(&vf, -1) < 0) return nullptr;
    return stream;
}

bool CVorbis::Open(std::shared_ptr<CFile> file) {
    m_stream.reset();
    m_file.reset();
    if (!file || file->Seek(0, 0) != 0) return true;
    std::vector<uint8_t> bytes;
    if (ReadWholeFile(*file, bytes, kMaxFileSize)) return true;
    m_stream = OpenStream(std::move(bytes));
    if (!m_stream) return true;
    const vorbis_info* info = ov_info(&m_stream->file, -1);
    m_sampleRate = static_cast<int>(info->rate);
    m_channels = info->channels;
    // The widest frame is 4 bytes, two channels of two, hence the limit below. 44100 stereo frames
    // give 176400 bytes. A chained file is not counted.
    const int64_t total = ov_pcm_total(&m_stream->file, -1);
    // A lying granule position cannot overflow the size.
    m_dataSize = total > (INT64_MAX / 4) ? INT64_MAX : total * m_channels * 2;
    m_file = std::move(file);
    return false;
}

// True means there is nothing to go on with. The new stream is built in locals and moved in at the
// end, so a failure leaves the current one in place.
bool CVorbis::Chain() {
    if (!m_factory) return true;
    const std::string name = ChainedSoundName(m_file->GetName());
    if (name.empty()) return true;
    std::shared_ptr<CFile> next = m_factory->Create();
    std::vector<uint8_t> bytes;
    if (!next || next->Open(name) || ReadWholeFile(*next, bytes, kMaxFileSize)) return true;
    std::unique_ptr<SStream> stream = OpenStream(std::move(bytes));
    // The player converts one format; a "_b" file of another is not played.
    if (!stream) return true;
    const vorbis_info* info = ov_info(&stream->file, -1);
    if (info->rate != m_sampleRate || info->channels != m_channels) return true;
    m_stream = std::move(stream);
    m_file = std::move(next);
    return false;
}

int CVorbis::Read(std::span<uint8_t> buffer) {
    if (!m_stream || !m_stream->open) return -1;
    size_t done = 0;
    bool chained = false;
    while (done < buffer.size()) {
        int section = 0;
        // Capped so that the length fits the int ov_read takes.
        const size_t want = std::min<size_t>(buffer.size() - done, 1 << 20);
        const long got = ov_read(&m_stream->file, reinterpret_cast<char*>(buffer.data() + done), static_cast<int>(want),
                                 0, 2, 1, &section);
        if (got > 0) {
            done += static_cast<size_t>(got);
            continue;
        }
        // A decoding error ends the read with what it has.
        if (got < 0) break;
        // One chain per call bounds the loop even if the files yield no samples.
        if (chained || Chain()) break;
        chained = true;
    }
    return static_cast<int>(done);
}

void CVorbis::Rewind() {
    if (!m_stream) return;
    // A stream that cannot be reopened is dropped, after which Read returns -1.
    if (m_stream->Start()) m_stream.reset();
}

}  // namespace velmora
