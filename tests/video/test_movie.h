// Movies written for tests: solid colours that change every second, so a
// picture can be checked against the time it belongs to.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "video/movie_writer.h"

namespace velmora::test {

struct STestMovie {
    int width = 32;
    int height = 16;
    int framesPerSecond = 30;
    // 0xRRGGBB of each second, in order.
    std::vector<uint32_t> colours = {0xFF0000, 0x00FF00, 0x0000FF};
    std::string codec = "mpeg4";
    int pixelAspectNum = 0, pixelAspectDen = 0;
    // > 0: a sound track at this rate, a quiet tone.
    int sampleRate = 0;
};

// The colour shown at ms after the start.
inline uint32_t ColourAt(const STestMovie& movie, double ms) {
    const size_t second = size_t(ms / 1000.0);
    return movie.colours[std::min(second, movie.colours.size() - 1)];
}

// Writes the movie; true on failure (error says why).
inline bool WriteTestMovie(const std::string& path, const STestMovie& movie, std::string& error) {
    CMovieWriter writer;
    CMovieWriter::SOptions options;
    options.width = movie.width;
    options.height = movie.height;
    options.framesPerSecond = movie.framesPerSecond;
    options.codec = movie.codec;
    options.pixelAspectNum = movie.pixelAspectNum;
    options.pixelAspectDen = movie.pixelAspectDen;
    options.sampleRate = movie.sampleRate;
    if (writer.Open(path, options, error)) return true;
    std::vector<uint32_t> pixels(size_t(movie.width) * size_t(movie.height));
    const int count = movie.framesPerSecond * int(movie.colours.size());
    for (int i = 0; i < count; ++i) {
        std::fill(pixels.begin(), pixels.end(), 0xFF000000u | movie.colours[size_t(i / movie.framesPerSecond)]);
        if (writer.AddPicture(pixels, error)) return true;
        if (movie.sampleRate > 0) {
            // A picture's worth of a 440 Hz tone.
            const int first = int(int64_t(i) * movie.sampleRate / movie.framesPerSecond);
            const int end = int(int64_t(i + 1) * movie.sampleRate / movie.framesPerSecond);
            std::vector<int16_t> samples;
            for (int s = first; s < end; ++s) {
                const auto value = int16_t(3000 * std::sin(2 * 3.14159265 * 440 * s / movie.sampleRate));
                samples.push_back(value);
                samples.push_back(value);
            }
            if (writer.AddSound(samples, error)) return true;
        }
    }
    return writer.Finish(error);
}

inline void MakeTestMovie(const std::string& path, const STestMovie& movie = {}) {
    std::string error;
    ASSERT_FALSE(WriteTestMovie(path, movie, error)) << path << ": " << error;
}

}  // namespace velmora::test
