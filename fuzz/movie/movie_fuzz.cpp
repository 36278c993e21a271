// The movie reader on any bytes: open, then decode (and convert) up to a
// few dozen pictures, with the sound track going to a sink that drops it.
//
//   clang++ -fsanitize=fuzzer,address -std=c++20 -Isrc fuzz/movie/movie_fuzz.cpp src/video/movie_decoder.cpp \
//     $(pkg-config --cflags --libs libavformat libavcodec libswscale libswresample libavutil) -o movie_fuzz
//   ./movie_fuzz fuzz/movie/corpus
#include <cstdint>
#include <span>
#include <string>

#include "video/movie_decoder.h"

namespace {

class CDropSound : public velmora::IMovieSoundSink {
public:
    int GetSampleRate() const override { return 22050; }
    void Write(std::span<const int16_t>, double) override {}
    void Stop() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CDropSound sound;
    velmora::CMovieDecoder decoder;
    decoder.SetSoundSink(&sound);
    decoder.SetThreadCount(1);
    std::string error;
    if (decoder.OpenMemory(std::span<const uint8_t>(data, size), error)) return 0;
    decoder.SetOutputSize(48, 32);
    velmora::SMovieFrame frame;
    for (int i = 0; i < 48; ++i)
        if (decoder.Next(frame, error) != velmora::CMovieDecoder::EResult::PICTURE) break;
    return 0;
}
