// Reads a movie file with FFmpeg: demuxes it, decodes its picture stream
// into 32-bit pixels of a chosen size, and hands its sound track (resampled
// to 16-bit stereo) to a sound sink. One thread at a time uses an object;
// Interrupt may come from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "video/movie_sound.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVIOContext;
struct AVPacket;
struct AVFrame;
struct SwsContext;
struct SwrContext;

namespace velmora {

// One decoded picture.
struct SMovieFrame {
    // Rows of width 0xAARRGGBB pixels (blue, green, red, alpha in memory).
    std::vector<uint8_t> pixels;
    int width = 0;
    int height = 0;
    // ms after the movie's first picture.
    double time = 0;
    // How long it stays, ms.
    double duration = 0;
};

class CMovieDecoder {
public:
    // Pictures larger than this on either side are refused.
    static constexpr int kMaxSide = 8192;

    enum class EResult { PICTURE, END, ERROR };

    CMovieDecoder();
    ~CMovieDecoder();
    CMovieDecoder(const CMovieDecoder&) = delete;
    CMovieDecoder& operator=(const CMovieDecoder&) = delete;

    // Opens a movie file. True on failure; error then says why (not a
    // movie, no picture stream, pictures too large ...).
    [[nodiscard]] bool Open(const std::string& path, std::string& error);
    // The same for a movie in memory; the bytes must outlive the decoder.
    [[nodiscard]] bool OpenMemory(std::span<const uint8_t> bytes, std::string& error);
    // Makes blocking reads give up; Next then ends with an error.
    void Interrupt() { m_interrupted = true; }

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    // Width / height of the picture as it is meant to be seen.
    float GetAspect() const { return m_aspect; }
    // ms per picture from the stream's frame rate.
    double GetFrameDuration() const { return m_frameDuration; }
    bool HasSound() const { return m_audio != nullptr; }

    // Size of the pictures Next makes; 0 x 0 is the movie's own size.
    void SetOutputSize(int width, int height);
    // Sound samples go there (null: the sound track is skipped). Takes
    // effect at Open.
    void SetSoundSink(IMovieSoundSink* sink) { m_sink = sink; }
    // Decoding threads of the picture decoder (0: as many as it likes).
    // Takes effect at Open.
    void SetThreadCount(int count) { m_threads = count; }

    // Decodes up to the next picture into frame, reusing its buffer. At the
    // end of the file the pictures still in the decoder come out first.
    // ERROR ends the movie as END does; error says what went wrong.
    EResult Next(SMovieFrame& frame, std::string& error);

private:
    bool OpenInput(const char* url, std::string& error);
    bool OpenStreams(std::string& error);
    bool OpenSound();
    void Reset();
    // Converts the decoded picture; true on failure.
    bool Convert(SMovieFrame& frame, std::string& error);
    void DecodeSound(const AVPacket* packet);
    static int InterruptCallback(void* opaque);
    static int ReadMemory(void* opaque, uint8_t* buffer, int size);
    static int64_t SeekMemory(void* opaque, int64_t offset, int whence);

    AVFormatContext* m_format = nullptr;
    AVIOContext* m_memoryIo = nullptr;
    AVCodecContext* m_video = nullptr;
    AVCodecContext* m_audio = nullptr;
    AVPacket* m_packet = nullptr;
    AVFrame* m_frame = nullptr;
    AVFrame* m_soundFrame = nullptr;
    SwsContext* m_scaler = nullptr;
    SwrContext* m_resampler = nullptr;
    IMovieSoundSink* m_sink = nullptr;
    int m_threads = 0;
    std::atomic<bool> m_interrupted{false};
    std::span<const uint8_t> m_memory;
    int64_t m_memoryPosition = 0;

    int m_videoStream = -1;
    int m_audioStream = -1;
    int m_width = 0, m_height = 0;
    int m_outputWidth = 0, m_outputHeight = 0;
    float m_aspect = 1.0f;
    double m_videoTimeBase = 0;
    double m_audioTimeBase = 0;
    // Stream time (s) of the first picture; times are counted from it.
    double m_origin = 0;
    bool m_originKnown = false;
    double m_frameDuration = 40;
    double m_lastTime = -1;
    bool m_draining = false;
    int m_badPackets = 0;
    std::string m_readProblem;
    std::vector<int16_t> m_samples;
};

}  // namespace velmora
