/*
 * Drives one libswresample context that turns source PCM into stereo 16-bit samples. Init builds
 * the context, Convert feeds whole frames through Run, and Flush drains what the resampler still
 * holds. Bytes of a frame split between two Convert calls wait in m_carry. Until Init has built a
 * context, Convert and Flush report failure.
 */
#include "sound/pcm_converter.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>

namespace velmora {

CPcmConverter::~CPcmConverter() { swr_free(&m_context); }

bool CPcmConverter::Init(int sourceRate, int sourceChannels, int sourceBits, int outputRate) {
    swr_free(&m_context);
    m_carry.clear();
    if ((sourceChannels != 1 && sourceChannels != 2) || (sourceBits != 8 && sourceBits != 16) || sourceRate <= 0 ||
        outputRate <= 0)
        return true;
    AVChannelLayout in{};
    av_channel_layout_default(&in, sourceChannels);
    AVChannelLayout out{};
    av_channel_layout_default(&out, 2);
    const AVSampleFormat inFormat = sourceBits == 8 ? AV_SAMPLE_FMT_U8 : AV_SAMPLE_FMT_S16;
    if (swr_alloc_set_opts2(&m_context, &out, AV_SAMPLE_FMT_S16, outputRate, &in, inFormat, sourceRate, 0, nullptr) < 0)
        return true;
    if (sourceChannels == 1) {
        // Mono goes to both speakers at full level, as a sound card plays it
        // (the default matrix would lower it by 3 dB).
        const double matrix[2] = {1.0, 1.0};
        // Has to precede swr_init, which sets up the mixing. The stride is 1 because each output
        // row has a single input channel.
        if (swr_set_matrix(m_context, matrix, 1) < 0) return true;
    }
    if (swr_init(m_context) < 0) {
        swr_free(&m_context);
        return true;
    }
    m_sourceRate = sourceRate;
    m_outputRate = outputRate;
    m_frameBytes = sourceChannels * sourceBits / 8;
    return false;
}

void CPcmConverter::Reset() {
    m_carry.clear();
    if (!m_context) return;
    // Closing drops the buffered samples but keeps the options, so swr_init can start again with
    // the same formats.
    swr_close(m_context);
    if (swr_init(m_context) < 0) swr_free(&m_context);
}

int64_t CPcmConverter::OutputFrames(int64_t sourceFrames) const {
    if (m_sourceRate <= 0) return 0;
    // Adding the divisor less one rounds up: 100 frames from 44100 to 48000 Hz are 108.8, giving
    // 109.
    return (sourceFrames * m_outputRate + m_sourceRate - 1) / m_sourceRate;
}

bool CPcmConverter::Run(const uint8_t* in, int frames, std::vector<int16_t>& out) {
    // An upper bound that counts samples already buffered; out grows by it and is trimmed to the
    // real count below.
    const int room = swr_get_out_samples(m_context, frames);
    if (room < 0) return true;
    const size_t start = out.size();
    out.resize(start + static_cast<size_t>(room) * 2);
    auto* target = reinterpret_cast<uint8_t*>(out.data() + start);
    const uint8_t* source = in;
    // A null input tells swr_convert to drain its buffer.
    const int made = swr_convert(m_context, &target, room, in ? &source : nullptr, frames);
    if (made < 0) {
        out.resize(start);
        return true;
    }
    out.resize(start + static_cast<size_t>(made) * 2);
    return false;
}

bool CPcmConverter::Convert(std::span<const uint8_t> in, std::vector<int16_t>& out) {
    if (!m_context) return true;
    const auto frameBytes = static_cast<size_t>(m_frameBytes);
    // With 4-byte frames, 3 carried bytes and 6 new ones, one byte completes the carried frame,
    // the next four form a frame, and the last is carried.
    if (!m_carry.empty()) {
        const size_t take = std::min(in.size(), frameBytes - m_carry.size());
        m_carry.insert(m_carry.end(), in.begin(), in.begin() + static_cast<ptrdiff_t>(take));
        in = in.subspan(take);
        if (m_carry.size() < frameBytes) return false;
        if (Run(m_carry.data(), 1, out)) return true;
        m_carry.clear();
    }
    const size_t frames = in.size() / frameBytes;
    // Bounded pieces keep the resampler's buffers small.
    constexpr size_t kPiece = 1 << 16;
    for (size_t at = 0; at < frames; at += kPiece) {
        const size_t n = std::min(kPiece, frames - at);
        if (Run(in.data() + at * frameBytes, static_cast<int>(n), out)) return true;
    }
    m_carry.assign(in.begin() + static_cast<ptrdiff_t>(frames * frameBytes), in.end());
    return false;
}

bool CPcmConverter::Flush(std::vector<int16_t>& out) {
    if (!m_context) return true;
    // An incomplete last frame cannot be converted, so it is dropped.
    m_carry.clear();
    return Run(nullptr, 0, out);
}

}  // namespace velmora
