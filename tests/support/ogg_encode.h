// Ogg Vorbis files for tests, made with libvorbisenc (link vorbisenc): an
// encoder independent of the decoder under test.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include <vorbis/vorbisenc.h>

namespace velmora::test {

// Turns interleaved 16-bit samples into a complete Ogg Vorbis file in memory. The three header
// packets go out first, then the samples pass through analysis in chunks, and finished packets are
// gathered into pages appended to the result. Settings the encoder refuses give an empty vector,
// and samples that do not fill a last frame are dropped.
inline std::vector<uint8_t> EncodeOgg(std::span<const int16_t> interleaved, int rate, int channels,
                                      float quality = 0.6f) {
    std::vector<uint8_t> out;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) {
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1234);
    ogg_page page;
    ogg_packet packet;
    // Without flush only pages that libogg considers full are written; with it, a partly filled
    // page is forced out too.
    auto emit = [&](bool flush) {
        while (flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
            out.insert(out.end(), page.header, page.header + page.header_len);
            out.insert(out.end(), page.body, page.body + page.body_len);
        }
    };
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    // Vorbis requires audio to begin on a fresh page, so the headers are flushed.
    emit(true);

    const size_t frames = interleaved.size() / static_cast<size_t>(channels);
    constexpr size_t kChunk = 1024;
    // Ends through an extra pass with n = 0: 2500 frames give 1024, 1024, 452 and 0.
    for (size_t at = 0;; at += kChunk) {
        const size_t n = at < frames ? std::min(kChunk, frames - at) : 0;
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            for (size_t i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] =
                        interleaved[(at + i) * static_cast<size_t>(channels) + static_cast<size_t>(c)] / 32768.0f;
        }
        // A count of 0 tells the encoder that the input has ended, so the blocks it still holds
        // come out below.
        vorbis_analysis_wrote(&dsp, static_cast<int>(n));
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                emit(false);
            }
        }
        if (n == 0) break;
    }
    emit(true);
    ogg_stream_clear(&stream);
    // The block and the analysis state refer to info, so info is cleared last.
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

}  // namespace velmora::test
