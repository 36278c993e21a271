/*
 * Pulls pictures one at a time out of a movie, with sound as a by-product. Opening fills the
 * contexts in stages, and a failure at a later stage is undone by one Reset. Next then loops: it
 * asks the decoder for a picture, feeds it another packet when it has none, and passes sound
 * packets to DecodeSound on the way. Convert scales the picture and gives it a time that never
 * runs backwards. The helpers that return bool return true on failure.
 */
#include "video/movie_decoder.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace velmora {

namespace {

// Packets the picture decoder may refuse in a row before the movie ends.
constexpr int kMaxBadPackets = 16;
constexpr int kMemoryBufferSize = 1 << 16;
// Later than this (ms, about three years) a picture time is nonsense.
constexpr double kLatestTime = 1e11;

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

std::string SizeText(int width, int height) { return std::to_string(width) + " x " + std::to_string(height); }

// The libraries print to stderr; what matters reaches the log through the
// errors returned here.
void QuietLibraries() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

}  // namespace

CMovieDecoder::CMovieDecoder() { QuietLibraries(); }

CMovieDecoder::~CMovieDecoder() { Reset(); }

// Frees what is there and returns the state of the movie to its defaults. The free functions
// accept null pointers, so this works on a half-opened movie too. The sink, the thread count, the
// output size and the interrupt flag are left as they are.
void CMovieDecoder::Reset() {
    sws_freeContext(m_scaler);
    m_scaler = nullptr;
    swr_free(&m_resampler);
    av_frame_free(&m_frame);
    av_frame_free(&m_soundFrame);
    av_packet_free(&m_packet);
    avcodec_free_context(&m_video);
    avcodec_free_context(&m_audio);
    avformat_close_input(&m_format);
    if (m_memoryIo) {
        // A custom I/O context isn't closed with the format context, so it is freed here, after
        // its user is gone. The buffer is taken from the context because FFmpeg may have replaced
        // the one it was given.
        av_freep(&m_memoryIo->buffer);
        avio_context_free(&m_memoryIo);
    }
    m_memory = {};
    m_memoryPosition = 0;
    m_videoStream = m_audioStream = -1;
    m_width = m_height = 0;
    m_aspect = 1.0f;
    m_origin = 0;
    m_originKnown = false;
    m_frameDuration = 40;
    m_lastTime = -1;
    m_draining = false;
    m_badPackets = 0;
    m_readProblem.clear();
}

// FFmpeg polls this during blocking work; any value but 0 makes the call give up with an error.
int CMovieDecoder::InterruptCallback(void* opaque) {
    return static_cast<CMovieDecoder*>(opaque)->m_interrupted ? 1 : 0;
}

int CMovieDecoder::ReadMemory(void* opaque, uint8_t* buffer, int size) {
    auto* self = static_cast<CMovieDecoder*>(opaque);
    const int64_t left = int64_t(self->m_memory.size()) - self->m_memoryPosition;
    if (left <= 0 || size <= 0) return AVERROR_EOF;
    const int count = int(std::min<int64_t>(left, size));
    std::memcpy(buffer, self->m_memory.data() + self->m_memoryPosition, size_t(count));
    self->m_memoryPosition += count;
    return count;
}

int64_t CMovieDecoder::SeekMemory(void* opaque, int64_t offset, int whence) {
    auto* self = static_cast<CMovieDecoder*>(opaque);
    const auto size = int64_t(self->m_memory.size());
    if (whence == AVSEEK_SIZE) return size;
    whence &= ~AVSEEK_FORCE;
    int64_t base = 0;
    if (whence == SEEK_CUR)
        base = self->m_memoryPosition;
    else if (whence == SEEK_END)
        base = size;
    else if (whence != SEEK_SET)
        return AVERROR(EINVAL);
    // Bounding the offset first keeps the sum from overflowing. In 1000 bytes at position 900, an
    // offset of 200 from there passes this test but gives 1100 and is refused below.
    if (offset > size || offset < -size) return AVERROR(EINVAL);
    const int64_t target = base + offset;
    if (target < 0 || target > size) return AVERROR(EINVAL);
    self->m_memoryPosition = target;
    return target;
}

bool CMovieDecoder::Open(const std::string& path, std::string& error) {
    Reset();
    if (OpenInput(path.c_str(), error)) {
        Reset();
        return true;
    }
    return false;
}

bool CMovieDecoder::OpenMemory(std::span<const uint8_t> bytes, std::string& error) {
    Reset();
    m_memory = bytes;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kMemoryBufferSize));
    // The context takes over the buffer; if it can't be made, the buffer is still ours to free.
    if (buffer) m_memoryIo = avio_alloc_context(buffer, kMemoryBufferSize, 0, this, &ReadMemory, nullptr, &SeekMemory);
    if (!m_memoryIo) {
        av_free(buffer);
        error = "no memory for the movie";
        Reset();
        return true;
    }
    if (OpenInput(nullptr, error)) {
        Reset();
        return true;
    }
    return false;
}

bool CMovieDecoder::OpenInput(const char* url, std::string& error) {
    m_format = avformat_alloc_context();
    if (!m_format) {
        error = "no memory for the movie";
        return true;
    }
    // Set before the open call, so that Interrupt also reaches reads made while opening.
    m_format->interrupt_callback.callback = &InterruptCallback;
    m_format->interrupt_callback.opaque = this;
    if (m_memoryIo) {
        m_format->pb = m_memoryIo;
        // Tells avformat_close_input to leave pb alone; Reset frees it.
        m_format->flags |= AVFMT_FLAG_CUSTOM_IO;
    }
    // On failure the context is freed and the pointer cleared.
    int result = avformat_open_input(&m_format, url, nullptr, nullptr);
    if (result < 0) {
        error = "no movie format that can be read (" + AvError(result) + ")";
        return true;
    }
    result = avformat_find_stream_info(m_format, nullptr);
    if (result < 0) {
        error = "its streams cannot be read (" + AvError(result) + ")";
        return true;
    }
    return OpenStreams(error);
}

bool CMovieDecoder::OpenStreams(std::string& error) {
    const AVCodec* codec = nullptr;
    const int index = av_find_best_stream(m_format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (index == AVERROR_DECODER_NOT_FOUND) {
        error = "no decoder for its picture stream";
        return true;
    }
    if (index < 0 || !codec) {
        error = "no picture stream";
        return true;
    }
    AVStream* stream = m_format->streams[index];
    const AVCodecParameters* parameters = stream->codecpar;
    if (parameters->width <= 0 || parameters->height <= 0 || parameters->width > kMaxSide ||
        parameters->height > kMaxSide) {
        error = "pictures of " + SizeText(parameters->width, parameters->height) + " (at most " +
                SizeText(kMaxSide, kMaxSide) + ")";
        return true;
    }
    m_video = avcodec_alloc_context3(codec);
    if (!m_video || avcodec_parameters_to_context(m_video, parameters) < 0) {
        error = "its picture decoder cannot be set up";
        return true;
    }
    m_video->thread_count = m_threads;
    // The size in the header need not hold for later pictures, so the decoder gets a limit of 8192
    // x 8192 pixels too, and Convert checks the sides again.
    m_video->max_pixels = int64_t(kMaxSide) * kMaxSide;
    int result = avcodec_open2(m_video, codec, nullptr);
    if (result < 0) {
        error = "its picture decoder cannot be opened (" + AvError(result) + ")";
        return true;
    }
    m_videoStream = index;
    m_width = parameters->width;
    m_height = parameters->height;
    double aspect = double(m_width) / double(m_height);
    const AVRational sample = av_guess_sample_aspect_ratio(m_format, stream, nullptr);
    // Pixels need not be square: 720 x 576 with a sample ratio of 16:15 gives 1.25 * 16 / 15,
    // about 1.33. Extreme results leave the default of 1.
    if (sample.num > 0 && sample.den > 0) aspect *= av_q2d(sample);
    if (std::isfinite(aspect) && aspect > 1e-3 && aspect < 1e3) m_aspect = float(aspect);
    m_videoTimeBase = av_q2d(stream->time_base);
    // Without a start time Convert takes the first timestamp it meets as the origin.
    if (stream->start_time != AV_NOPTS_VALUE) {
        m_origin = double(stream->start_time) * m_videoTimeBase;
        m_originKnown = std::isfinite(m_origin);
    }
    const AVRational rate = av_guess_frame_rate(m_format, stream, nullptr);
    if (rate.num > 0 && rate.den > 0) {
        const double duration = 1000.0 * double(rate.den) / double(rate.num);
        // 30000/1001 pictures a second give about 33.37 ms. Values outside 1 to 10000 ms keep the
        // 40 ms that Reset set.
        if (duration >= 1 && duration <= 10000) m_frameDuration = duration;
    }
    m_packet = av_packet_alloc();
    m_frame = av_frame_alloc();
    if (!m_packet || !m_frame) {
        error = "no memory for the movie";
        return true;
    }
    // A sound track that cannot be decoded leaves the movie silent.
    if (m_sink && OpenSound()) {
        // Undoes whatever part of OpenSound succeeded. m_audio has to end up null, since HasSound
        // and Next take it as the sign of a sound track.
        swr_free(&m_resampler);
        avcodec_free_context(&m_audio);
        m_audioStream = -1;
    }
    return false;
}

bool CMovieDecoder::OpenSound() {
    const AVCodec* codec = nullptr;
    const int index = av_find_best_stream(m_format, AVMEDIA_TYPE_AUDIO, -1, m_videoStream, &codec, 0);
    if (index < 0 || !codec) return true;
    const int rate = m_sink->GetSampleRate();
    if (rate < 8000 || rate > 384000) return true;
    m_audio = avcodec_alloc_context3(codec);
    if (!m_audio || avcodec_parameters_to_context(m_audio, m_format->streams[index]->codecpar) < 0) return true;
    m_audio->thread_count = 1;
    if (avcodec_open2(m_audio, codec, nullptr) < 0 || m_audio->sample_rate <= 0) return true;
    AVChannelLayout in{};
    // An unspecified layout gives just a channel count, so the usual layout for that count stands
    // in for it.
    if (m_audio->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&in, m_audio->ch_layout.nb_channels);
    else if (av_channel_layout_copy(&in, &m_audio->ch_layout) < 0)
        return true;
    AVChannelLayout out{};
    av_channel_layout_default(&out, 2);
    bool failed = in.nb_channels <= 0 ||
                  swr_alloc_set_opts2(&m_resampler, &out, AV_SAMPLE_FMT_S16, rate, &in, m_audio->sample_fmt,
                                      m_audio->sample_rate, 0, nullptr) < 0 ||
                  swr_init(m_resampler) < 0;
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&out);
    if (failed) return true;
    m_soundFrame = av_frame_alloc();
    if (!m_soundFrame) return true;
    m_audioStream = index;
    m_audioTimeBase = av_q2d(m_format->streams[index]->time_base);
    return false;
}

void CMovieDecoder::SetOutputSize(int width, int height) {
    // One bad side drops both: 1280 x 0 becomes 0 x 0, the movie's own size.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) width = height = 0;
    m_outputWidth = width;
    m_outputHeight = height;
}

CMovieDecoder::EResult CMovieDecoder::Next(SMovieFrame& frame, std::string& error) {
    if (!m_video) {
        error = "no movie is open";
        return EResult::ERROR;
    }
    for (;;) {
        if (m_interrupted) {
            error = "stopped";
            return EResult::ERROR;
        }
        // Asking for pictures before sending more empties the decoder, so that it has room for the
        // next packet. One packet may yield no picture or several.
        int result = avcodec_receive_frame(m_video, m_frame);
        if (result == 0) {
            const bool failed = Convert(frame, error);
            av_frame_unref(m_frame);
            return failed ? EResult::ERROR : EResult::PICTURE;
        }
        // Once draining, no more packets come, so EAGAIN is an end as well. A read error kept from
        // before turns the end into ERROR.
        if (result == AVERROR_EOF || (result == AVERROR(EAGAIN) && m_draining)) {
            if (m_readProblem.empty()) return EResult::END;
            error = m_readProblem;
            return EResult::ERROR;
        }
        if (result != AVERROR(EAGAIN)) {
            error = "its pictures cannot be decoded (" + AvError(result) + ")";
            return EResult::ERROR;
        }
        result = av_read_frame(m_format, m_packet);
        if (result < 0) {
            // What was read so far is still shown; the problem ends it.
            if (result != AVERROR_EOF)
                m_readProblem =
                    m_interrupted ? std::string("stopped") : "the file cannot be read on (" + AvError(result) + ")";
            m_draining = true;
            // A null packet puts the decoder into draining, and the next rounds of the loop
            // collect the pictures it still holds.
            avcodec_send_packet(m_video, nullptr);
            if (m_audio) DecodeSound(nullptr);
            continue;
        }
        if (m_packet->stream_index == m_videoStream) {
            result = avcodec_send_packet(m_video, m_packet);
            if (result < 0 && result != AVERROR(EAGAIN)) {
                // A refused packet is skipped, and an accepted one resets the count. The 17th
                // refusal in a row ends the movie.
                if (++m_badPackets > kMaxBadPackets) {
                    av_packet_unref(m_packet);
                    error = "its picture stream is damaged (" + AvError(result) + ")";
                    return EResult::ERROR;
                }
            } else {
                m_badPackets = 0;
            }
        } else if (m_audio && m_packet->stream_index == m_audioStream) {
            DecodeSound(m_packet);
        }
        av_packet_unref(m_packet);
    }
}

bool CMovieDecoder::Convert(SMovieFrame& frame, std::string& error) {
    const int w = m_frame->width, h = m_frame->height;
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) {
        error = "a picture of " + SizeText(w, h);
        return true;
    }
    const int ow = m_outputWidth > 0 ? m_outputWidth : w;
    const int oh = m_outputHeight > 0 ? m_outputHeight : h;
    // Keeps the scaler while sizes and format stay the same and replaces it otherwise, so a stream
    // may change its picture size midway.
    m_scaler = sws_getCachedContext(m_scaler, w, h, AVPixelFormat(m_frame->format), ow, oh, AV_PIX_FMT_BGRA,
                                    SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!m_scaler) {
        error = "pictures in a pixel format that cannot be shown";
        return true;
    }
    try {
        frame.pixels.resize(size_t(ow) * size_t(oh) * 4);
    } catch (const std::bad_alloc&) {
        error = "no memory for a picture of " + SizeText(ow, oh);
        return true;
    }
    uint8_t* planes[4] = {frame.pixels.data(), nullptr, nullptr, nullptr};
    const int strides[4] = {ow * 4, 0, 0, 0};
    sws_scale(m_scaler, m_frame->data, m_frame->linesize, 0, h, planes, strides);
    frame.width = ow;
    frame.height = oh;

    const int64_t pts = m_frame->best_effort_timestamp;
    // A picture without a timestamp follows the last by one duration: after 80 ms at 40 ms each it
    // gets 120. The first gets 0.
    double time = m_lastTime < 0 ? 0 : m_lastTime + m_frameDuration;
    if (pts != AV_NOPTS_VALUE) {
        const double seconds = double(pts) * m_videoTimeBase;
        if (!m_originKnown) {
            m_origin = seconds;
            m_originKnown = true;
        }
        // At a time base of 1/90000, timestamp 93600 is 1.04 s; with an origin of 1 s that is 40
        // ms.
        time = (seconds - m_origin) * 1000.0;
    }
    // Pictures come in order: a time that goes back (or is nonsense) stays
    // where the last one was.
    if (!std::isfinite(time) || time < m_lastTime || time > kLatestTime) time = m_lastTime;
    // m_lastTime is -1 before the first picture, so a first time that is unusable ends up as 0.
    if (time < 0) time = 0;
    m_lastTime = time;
    frame.time = time;
    frame.duration = m_frameDuration;
    return false;
}

// Decodes one packet and passes on the sound it yields; null flushes the decoder at the end of the
// file. A packet the decoder refuses is skipped, as sound problems don't end the movie.
void CMovieDecoder::DecodeSound(const AVPacket* packet) {
    if (avcodec_send_packet(m_audio, packet) < 0) return;
    while (avcodec_receive_frame(m_audio, m_soundFrame) == 0) {
        // This is an upper bound that counts samples still held in the resampler; swr_convert may
        // make fewer, and just those are written.
        const int wanted = swr_get_out_samples(m_resampler, m_soundFrame->nb_samples);
        if (wanted > 0) {
            m_samples.resize(size_t(wanted) * 2);
            uint8_t* out[1] = {reinterpret_cast<uint8_t*>(m_samples.data())};
            const int made =
                swr_convert(m_resampler, out, wanted, const_cast<const uint8_t**>(m_soundFrame->extended_data),
                            m_soundFrame->nb_samples);
            if (made > 0) {
                // Measured from the pictures' origin to stay in step with them. Sound without a
                // timestamp says 0, which CMixerMovieSound places right after what it has written.
                double time = 0;
                if (m_soundFrame->pts != AV_NOPTS_VALUE)
                    time = (double(m_soundFrame->pts) * m_audioTimeBase - m_origin) * 1000.0;
                m_sink->Write(std::span<const int16_t>(m_samples.data(), size_t(made) * 2), time);
            }
        }
        av_frame_unref(m_soundFrame);
    }
}

}  // namespace velmora
