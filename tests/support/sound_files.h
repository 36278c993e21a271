// Sound files for tests: sine tones, RIFF WAVE files built byte by byte,
// a reader for the engine's audio dump, and the level of one tone in a
// stretch of samples. Independent of the engine's own decoders.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

namespace velmora::test {

// Interleaved 16-bit samples of a sine, the same on every channel.
inline std::vector<int16_t> Sine(size_t frames, int rate, int channels, double frequency, double amplitude,
                                 double phase = 0) {
    std::vector<int16_t> samples(frames * static_cast<size_t>(channels));
    for (size_t i = 0; i < frames; ++i) {
        const double value = amplitude * std::sin(2 * M_PI * frequency * static_cast<double>(i) / rate + phase);
        for (int c = 0; c < channels; ++c)
            samples[i * static_cast<size_t>(channels) + static_cast<size_t>(c)] =
                static_cast<int16_t>(std::lround(value));
    }
    return samples;
}

inline void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

inline void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

inline std::vector<uint8_t> Pcm16Bytes(std::span<const int16_t> samples) {
    std::vector<uint8_t> bytes;
    bytes.reserve(samples.size() * 2);
    for (int16_t s : samples) Put16(bytes, static_cast<uint16_t>(s));
    return bytes;
}

// 8-bit PCM is unsigned: 128 is silence.
inline std::vector<uint8_t> Pcm8Bytes(std::span<const int16_t> samples) {
    std::vector<uint8_t> bytes;
    for (int16_t s : samples) bytes.push_back(static_cast<uint8_t>((s >> 8) + 128));
    return bytes;
}

struct SWaveHeader {
    uint16_t formatTag = 1;
    uint16_t channels = 2;
    uint32_t rate = 48000;
    uint16_t bits = 16;
    // 0: computed from the fields above.
    uint32_t bytesPerSecond = 0;
    uint16_t blockAlign = 0;
    // What the data chunk claims; -1: the real size.
    int64_t dataSize = -1;
};

inline std::vector<uint8_t> WaveBytes(const SWaveHeader& h, std::span<const uint8_t> data,
                                      std::span<const uint8_t> extraChunk = {}) {
    const uint16_t align = h.blockAlign ? h.blockAlign : static_cast<uint16_t>(h.channels * h.bits / 8);
    const uint32_t rate = h.bytesPerSecond ? h.bytesPerSecond : h.rate * align;
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
    Put32(out, static_cast<uint32_t>(36 + extraChunk.size() + data.size()));
    for (char c : std::string("WAVEfmt ")) out.push_back(static_cast<uint8_t>(c));
    Put32(out, 16);
    Put16(out, h.formatTag);
    Put16(out, h.channels);
    Put32(out, h.rate);
    Put32(out, rate);
    Put16(out, align);
    Put16(out, h.bits);
    out.insert(out.end(), extraChunk.begin(), extraChunk.end());
    for (char c : std::string("data")) out.push_back(static_cast<uint8_t>(c));
    Put32(out, h.dataSize < 0 ? static_cast<uint32_t>(data.size()) : static_cast<uint32_t>(h.dataSize));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// A 16-bit WAVE of these samples.
inline std::vector<uint8_t> Wave16(std::span<const int16_t> samples, int rate, int channels) {
    SWaveHeader h;
    h.rate = static_cast<uint32_t>(rate);
    h.channels = static_cast<uint16_t>(channels);
    return WaveBytes(h, Pcm16Bytes(samples));
}

inline void WriteBytes(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct SDump {
    int rate = 0;
    int channels = 0;
    std::vector<int16_t> samples;
    size_t Frames() const { return channels ? samples.size() / static_cast<size_t>(channels) : 0; }
    int16_t At(size_t frame, int channel = 0) const {
        return samples[frame * static_cast<size_t>(channels) + static_cast<size_t>(channel)];
    }
};

// Reads a canonical 16-bit PCM WAVE (44-byte header); false on failure.
inline bool ReadDump(const std::filesystem::path& path, SDump& dump) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 44 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 36, "data", 4))
        return false;
    auto u16 = [&](size_t at) { return static_cast<uint32_t>(bytes[at] | bytes[at + 1] << 8); };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    if (u16(34) != 16) return false;
    dump.channels = static_cast<int>(u16(22));
    dump.rate = static_cast<int>(u32(24));
    const size_t size = u32(40);
    if (size > bytes.size() - 44) return false;
    dump.samples.resize(size / 2);
    for (size_t i = 0; i < dump.samples.size(); ++i) dump.samples[i] = static_cast<int16_t>(u16(44 + i * 2));
    return true;
}

// Amplitude of the sine of `frequency` in frames [from, from + count) of one
// channel (a correlation; exact for a whole number of periods).
inline double ToneLevel(std::span<const int16_t> samples, int channels, int channel, size_t from, size_t count,
                        double frequency, int rate) {
    double s = 0, c = 0;
    for (size_t i = 0; i < count; ++i) {
        const double x = samples[(from + i) * static_cast<size_t>(channels) + static_cast<size_t>(channel)];
        const double angle = 2 * M_PI * frequency * static_cast<double>(from + i) / rate;
        s += x * std::sin(angle);
        c += x * std::cos(angle);
    }
    return 2.0 / static_cast<double>(count) * std::sqrt(s * s + c * c);
}

// Largest absolute sample of one channel in a stretch.
inline int PeakLevel(std::span<const int16_t> samples, int channels, int channel, size_t from, size_t count) {
    int peak = 0;
    for (size_t i = 0; i < count; ++i)
        peak = std::max(peak, std::abs(static_cast<int>(
                                  samples[(from + i) * static_cast<size_t>(channels) + static_cast<size_t>(channel)])));
    return peak;
}

}  // namespace velmora::test
