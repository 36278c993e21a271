// Writes movie files with FFmpeg's encoders, picture by picture: the test
// movies, benchmark movies and the sample game's movie are made with it.
// The container follows the file name (.mkv, .avi, .mp4, .webm, .nut).
#pragma once

#include <cstdint>
#include <span>
#include <string>

struct AVFormatContext;
struct AVCodecContext;
struct AVStream;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace velmora {

class CMovieWriter {
public:
    struct SOptions {
        int width = 64;
        int height = 48;
        int framesPerSecond = 30;
        // An FFmpeg encoder name.
        std::string codec = "mpeg4";
        // Fixed quantiser for codecs that take one (1 best ... 31); 0 uses
        // bitRate instead.
        int quantiser = 2;
        int bitRate = 0;
        // Shown width / height of a pixel (1 when 0).
        int pixelAspectNum = 0, pixelAspectDen = 0;
        // > 0: a sound track of 16-bit stereo PCM at this rate.
        int sampleRate = 0;
    };

    CMovieWriter() = default;
    ~CMovieWriter();
    CMovieWriter(const CMovieWriter&) = delete;
    CMovieWriter& operator=(const CMovieWriter&) = delete;

    // True on failure; error says why.
    [[nodiscard]] bool Open(const std::string& path, const SOptions& options, std::string& error);
    // One picture of width x height 0xAARRGGBB pixels (alpha unused).
    [[nodiscard]] bool AddPicture(std::span<const uint32_t> pixels, std::string& error);
    // Interleaved stereo samples, appended to the sound track.
    [[nodiscard]] bool AddSound(std::span<const int16_t> samples, std::string& error);
    // Flushes the encoders and writes the file's end.
    [[nodiscard]] bool Finish(std::string& error);

private:
    bool Encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame, std::string& error);
    void Free();

    SOptions m_options;
    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_video = nullptr;
    AVCodecContext* m_audio = nullptr;
    AVStream* m_videoStream = nullptr;
    AVStream* m_audioStream = nullptr;
    AVFrame* m_picture = nullptr;
    AVFrame* m_sound = nullptr;
    AVPacket* m_packet = nullptr;
    SwsContext* m_scaler = nullptr;
    int64_t m_pictures = 0;
    int64_t m_samples = 0;
    bool m_headerWritten = false;
};

}  // namespace velmora
