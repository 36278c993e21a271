/*
 * Encodes BGRA pictures and optional 16-bit stereo sound into a movie file through FFmpeg. Open
 * builds the container, the encoders, the reusable frames and the scaler, and writes the header
 * last. AddPicture and AddSound then fill a frame, stamp it from a running counter and hand it to
 * Encode, which moves finished packets into the file. Finish drains the encoders, writes the
 * trailer and releases everything. Methods return true on failure, and whatever a failed Open has
 * allocated stays until the next Open or the destructor calls Free.
 */
#include "video/movie_writer.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswscale/swscale.h>
}

namespace velmora {

namespace {

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Samples per sound packet.
constexpr int kSoundChunk = 1024;

}  // namespace

CMovieWriter::~CMovieWriter() { Free(); }

// Works from any partly opened state and may be called repeatedly: the FFmpeg free functions used
// here accept null, and the pointers are null afterwards.
void CMovieWriter::Free() {
    sws_freeContext(m_scaler);
    m_scaler = nullptr;
    av_frame_free(&m_picture);
    av_frame_free(&m_sound);
    av_packet_free(&m_packet);
    avcodec_free_context(&m_video);
    avcodec_free_context(&m_audio);
    if (m_format) {
        // Formats flagged AVFMT_NOFILE do their own input and output, so Open made no file handle
        // for them to close.
        if (!(m_format->oformat->flags & AVFMT_NOFILE)) avio_closep(&m_format->pb);
        avformat_free_context(m_format);
        m_format = nullptr;
    }
    // The streams belong to the format context and went with it; only the pointers need clearing.
    m_videoStream = m_audioStream = nullptr;
    m_headerWritten = false;
}

bool CMovieWriter::Open(const std::string& path, const SOptions& options, std::string& error) {
    // Drops any movie still open, without writing its trailer, so that one writer can make several
    // files in turn.
    Free();
    m_options = options;
    m_pictures = m_samples = 0;
    int result = avformat_alloc_output_context2(&m_format, nullptr, nullptr, path.c_str());
    if (result < 0 || !m_format) {
        error = "no container for " + path;
        return true;
    }
    const AVCodec* codec = avcodec_find_encoder_by_name(options.codec.c_str());
    if (!codec) {
        error = "no encoder " + options.codec;
        return true;
    }
    m_videoStream = avformat_new_stream(m_format, nullptr);
    m_video = avcodec_alloc_context3(codec);
    if (!m_videoStream || !m_video) {
        error = "no memory";
        return true;
    }
    m_video->width = options.width;
    m_video->height = options.height;
    // One tick is one picture, which lets the picture counter serve directly as the timestamp.
    m_video->time_base = AVRational{1, options.framesPerSecond};
    m_video->framerate = AVRational{options.framesPerSecond, 1};
    // Takes the first pixel format the encoder lists; the scaler below converts to whichever it
    // is.
    m_video->pix_fmt = codec->pix_fmts ? codec->pix_fmts[0] : AV_PIX_FMT_YUV420P;
    m_video->gop_size = 12;
    // Without B-frames, pictures are coded in the order they are shown.
    m_video->max_b_frames = 0;
    if (options.pixelAspectNum > 0 && options.pixelAspectDen > 0)
        m_video->sample_aspect_ratio = AVRational{options.pixelAspectNum, options.pixelAspectDen};
    if (options.quantiser > 0) {
        m_video->flags |= AV_CODEC_FLAG_QSCALE;
        // FFmpeg expects the quality in lambda units, so the quantiser is scaled: 2 becomes 2 *
        // 118 = 236.
        m_video->global_quality = FF_QP2LAMBDA * options.quantiser;
    }
    if (options.bitRate > 0) m_video->bit_rate = options.bitRate;
    // Such containers keep the codec's setup data in their header rather than in the packets, so
    // this must be set before the encoder is opened.
    if (m_format->oformat->flags & AVFMT_GLOBALHEADER) m_video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    result = avcodec_open2(m_video, codec, nullptr);
    if (result < 0) {
        error = "cannot open encoder " + options.codec + ": " + AvError(result);
        return true;
    }
    // Copied after avcodec_open2, because opening the encoder can fill in parameters such as the
    // extradata.
    avcodec_parameters_from_context(m_videoStream->codecpar, m_video);
    m_videoStream->time_base = m_video->time_base;
    m_videoStream->sample_aspect_ratio = m_video->sample_aspect_ratio;

    if (options.sampleRate > 0) {
        const AVCodec* pcm = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
        m_audioStream = avformat_new_stream(m_format, nullptr);
        m_audio = pcm ? avcodec_alloc_context3(pcm) : nullptr;
        if (!m_audioStream || !m_audio) {
            error = "no sound encoder";
            return true;
        }
        m_audio->sample_fmt = AV_SAMPLE_FMT_S16;
        m_audio->sample_rate = options.sampleRate;
        av_channel_layout_default(&m_audio->ch_layout, 2);
        // One tick is one stereo sample pair, matching how m_samples counts.
        m_audio->time_base = AVRational{1, options.sampleRate};
        if (m_format->oformat->flags & AVFMT_GLOBALHEADER) m_audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        result = avcodec_open2(m_audio, pcm, nullptr);
        if (result < 0) {
            error = "cannot open the sound encoder: " + AvError(result);
            return true;
        }
        avcodec_parameters_from_context(m_audioStream->codecpar, m_audio);
        m_audioStream->time_base = m_audio->time_base;
        m_sound = av_frame_alloc();
    }

    m_picture = av_frame_alloc();
    m_packet = av_packet_alloc();
    if (!m_picture || !m_packet || (m_audio && !m_sound)) {
        error = "no memory";
        return true;
    }
    m_picture->format = m_video->pix_fmt;
    m_picture->width = options.width;
    m_picture->height = options.height;
    if (av_frame_get_buffer(m_picture, 0) < 0) {
        error = "no memory for pictures";
        return true;
    }
    // Source and target sizes are equal, so this converts only the pixel format. On a
    // little-endian machine 0xAARRGGBB lies in memory as B, G, R, A.
    m_scaler = sws_getContext(options.width, options.height, AV_PIX_FMT_BGRA, options.width, options.height,
                              m_video->pix_fmt, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!m_scaler) {
        error = "no conversion to the encoder's pixel format";
        return true;
    }
    if (!(m_format->oformat->flags & AVFMT_NOFILE)) {
        result = avio_open(&m_format->pb, path.c_str(), AVIO_FLAG_WRITE);
        if (result < 0) {
            error = "cannot write " + path + ": " + AvError(result);
            return true;
        }
    }
    result = avformat_write_header(m_format, nullptr);
    if (result < 0) {
        error = "cannot write the header: " + AvError(result);
        return true;
    }
    // Set only once the header is in the file; AddPicture and Finish refuse to work without it.
    m_headerWritten = true;
    return false;
}

// Sends one frame, or null to flush, then writes out every packet the encoder has ready. One frame
// may yield no packet or several.
bool CMovieWriter::Encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame, std::string& error) {
    int result = avcodec_send_frame(codec, frame);
    if (result < 0) {
        error = "cannot encode: " + AvError(result);
        return true;
    }
    for (;;) {
        result = avcodec_receive_packet(codec, m_packet);
        // EAGAIN means the encoder wants more input, and EOF that it is fully drained after a
        // flush. Both are normal ends of the loop.
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return false;
        if (result < 0) {
            error = "cannot encode: " + AvError(result);
            return true;
        }
        // The muxer may change a stream's time base when the header is written, so timestamps are
        // converted from the encoder's units each time.
        av_packet_rescale_ts(m_packet, codec->time_base, stream->time_base);
        m_packet->stream_index = stream->index;
        result = av_interleaved_write_frame(m_format, m_packet);
        if (result < 0) {
            error = "cannot write: " + AvError(result);
            return true;
        }
    }
}

bool CMovieWriter::AddPicture(std::span<const uint32_t> pixels, std::string& error) {
    if (!m_headerWritten || pixels.size() != size_t(m_options.width) * size_t(m_options.height)) {
        error = "no open movie or a picture of the wrong size";
        return true;
    }
    // The encoder may still hold a reference to the previous picture's buffer; this gives the
    // frame its own copy in that case instead of overwriting it.
    if (av_frame_make_writable(m_picture) < 0) {
        error = "no memory";
        return true;
    }
    const uint8_t* planes[4] = {reinterpret_cast<const uint8_t*>(pixels.data()), nullptr, nullptr, nullptr};
    const int strides[4] = {m_options.width * 4, 0, 0, 0};
    sws_scale(m_scaler, planes, strides, 0, m_options.height, m_picture->data, m_picture->linesize);
    m_picture->pts = m_pictures++;
    return Encode(m_video, m_videoStream, m_picture, error);
}

// Splits the samples into packets of at most kSoundChunk pairs. 3000 values are 1500 pairs,
// written as 1024 and then 476.
bool CMovieWriter::AddSound(std::span<const int16_t> samples, std::string& error) {
    if (!m_audio) {
        error = "the movie has no sound track";
        return true;
    }
    size_t done = 0;
    // Stops when fewer than two values remain, so an unpaired last value is ignored.
    while (done + 1 < samples.size()) {
        const int count = int(std::min<size_t>(kSoundChunk, (samples.size() - done) / 2));
        // Each chunk gets a new buffer, since the encoder may still refer to the last one and the
        // length can differ.
        av_frame_unref(m_sound);
        m_sound->format = AV_SAMPLE_FMT_S16;
        m_sound->sample_rate = m_options.sampleRate;
        av_channel_layout_default(&m_sound->ch_layout, 2);
        m_sound->nb_samples = count;
        if (av_frame_get_buffer(m_sound, 0) < 0) {
            error = "no memory";
            return true;
        }
        // A pair is two 16-bit values, hence 4 bytes.
        std::memcpy(m_sound->data[0], samples.data() + done, size_t(count) * 4);
        m_sound->pts = m_samples;
        m_samples += count;
        done += size_t(count) * 2;
        if (Encode(m_audio, m_audioStream, m_sound, error)) return true;
    }
    return false;
}

bool CMovieWriter::Finish(std::string& error) {
    if (!m_headerWritten) {
        error = "no open movie";
        return true;
    }
    // A null frame puts the encoder into draining mode, which brings out packets it still holds.
    // This has to precede the trailer.
    if (Encode(m_video, m_videoStream, nullptr, error)) return true;
    if (m_audio && Encode(m_audio, m_audioStream, nullptr, error)) return true;
    const int result = av_write_trailer(m_format);
    // Also clears m_headerWritten, so another Finish or AddPicture fails until the next Open.
    Free();
    if (result < 0) {
        error = "cannot finish the file: " + AvError(result);
        return true;
    }
    return false;
}

}  // namespace velmora
