// The mixer's cost for 1, 8 and 32 voices per second of output (a fraction
// of real time: 0.01 is 1 % of one core), and Ogg Vorbis decoding through
// the engine's decoder (with and without the conversion to the output
// format) against libvorbisfile alone on the same bytes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <vorbis/vorbisfile.h>

#include "common/bench_report.h"
#include "sound/mixer.h"
#include "sound/pcm_converter.h"
#include "sound/vorbis.h"
#include "support/ogg_encode.h"

namespace {

using namespace velmora;

constexpr int kRate = 48000;
// What a sound card asks for at a time.
constexpr int kCallbackFrames = 1024;

// Samples are interleaved. Dividing i by channels gives both samples of a stereo frame the same
// instant, so samples 6 and 7 both belong to frame 3 and the two channels are identical. The peak
// of 9000 leaves headroom below the 16-bit limit of 32767.
std::vector<int16_t> Tone(size_t frames, int rate, int channels, double frequency) {
    std::vector<int16_t> samples(frames * static_cast<size_t>(channels));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] =
            static_cast<int16_t>(9000 * std::sin(2 * M_PI * frequency * static_cast<double>(i / channels) / rate));
    return samples;
}

// One second of output mixed from `voices` looping voices at mixed volumes.
void BM_Mix(benchmark::State& state) {
    const int voices = static_cast<int>(state.range(0));
    CMixer mixer(platform::CreateNullAudioOutput(kRate, [] { return uint64_t{0}; }));
    std::vector<std::unique_ptr<CMixerVoice>> owned;
    for (int i = 0; i < voices; ++i) {
        owned.push_back(mixer.CreateVoice(Tone(kRate, kRate, 2, 200.0 + i * 37)));
        // Every third voice gets 0, the others a multiple of -300: voices 1, 2 and 4 get -300,
        // -600 and -1200, and voice 7 is back at 0 because 7 % 7 is 0.
        mixer.SetAttenuation(*owned.back(), i % 3 == 0 ? 0 : -300 * (i % 7));
        mixer.Play(*owned.back(), true, static_cast<size_t>(i) * 997);
    }
    std::vector<int16_t> out(kCallbackFrames * 2);
    for (auto _ : state) {
        // Whole callbacks only, so the second is rounded up: 47 calls of 1024 frames make 48128
        // frames, 128 more than kRate.
        for (int done = 0; done < kRate; done += kCallbackFrames) mixer.Render(out.data(), kCallbackFrames);
        benchmark::DoNotOptimize(out.data());
    }
    // Detaching happens while the mixer and all voices still exist. The voices are destroyed
    // first, as owned is declared after mixer.
    for (auto& voice : owned) mixer.Detach(*voice);
}
// The unit must stay microseconds, because main divides the time by 1e6 to get a share of one
// second.
BENCHMARK(BM_Mix)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

// Ten seconds of 44.1 kHz stereo music.
const std::vector<uint8_t>& OggBytes() {
    // Encoded by the first caller and kept until the program ends, so later iterations and cases
    // share one copy.
    static const std::vector<uint8_t> kBytes = test::EncodeOgg(Tone(44100 * 10, 44100, 2, 440), 44100, 2, 0.4f);
    return kBytes;
}

// A read cursor over bytes it does not own. at never passes the end, which keeps the subtraction
// in ReadMemory from wrapping.
struct SMemory {
    const std::vector<uint8_t>* bytes;
    size_t at = 0;
};

// Follows the contract of fread: only whole items are copied and their number is returned, with 0
// at the end. With 10 bytes left, size 4 and count 5 it copies 2 items, 8 bytes. size is a divisor
// and must not be 0.
size_t ReadMemory(void* out, size_t size, size_t count, void* source) {
    auto* m = static_cast<SMemory*>(source);
    const size_t items = std::min(count, (m->bytes->size() - m->at) / size);
    std::memcpy(out, m->bytes->data() + m->at, items * size);
    m->at += items * size;
    return items;
}

// libvorbisfile alone: open on the bytes and decode to the end.
void BM_OggReferenceVorbisfile(benchmark::State& state) {
    std::vector<char> buffer(16384);
    for (auto _ : state) {
        SMemory memory{&OggBytes()};
        OggVorbis_File file;
        // Without seek and tell callbacks libvorbisfile treats the source as a stream that can't
        // seek and reads it straight through. No close callback is needed, since memory is a local
        // variable.
        const ov_callbacks callbacks{&ReadMemory, nullptr, nullptr, nullptr};
        if (ov_open_callbacks(&memory, &file, nullptr, 0, callbacks) != 0) {
            state.SkipWithError("open");
            return;
        }
        int section = 0;
        // The arguments ask for little-endian, 2-byte, signed samples. ov_read may return less
        // than the buffer holds long before the end, so only 0 (the end) or a negative error stops
        // the loop.
        while (ov_read(&file, buffer.data(), static_cast<int>(buffer.size()), 0, 2, 1, &section) > 0) {}
        ov_clear(&file);
    }
}
BENCHMARK(BM_OggReferenceVorbisfile)->Unit(benchmark::kMillisecond);

// Returns null if either Open fails; both report failure as true. The temporary ofstream is
// destroyed at the end of its statement, so the data is flushed and the file closed before it is
// opened for reading.
std::shared_ptr<CVorbis> OpenEngineDecoder() {
    const auto path = std::filesystem::temp_directory_path() / "velmora_sound_bench.ogg";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(OggBytes().data()), static_cast<std::streamsize>(OggBytes().size()));
    auto file = std::make_shared<CFile>();
    auto decoder = std::make_shared<CVorbis>();
    if (file->Open(path.string()) || decoder->Open(file)) decoder.reset();
    // On POSIX systems this removes only the name; a file still open keeps its data.
    std::filesystem::remove(path);
    return decoder;
}

// The engine's decoder: rewind (a fresh decoder on the bytes) and read.
void BM_OggEngineDecoder(benchmark::State& state) {
    auto decoder = OpenEngineDecoder();
    if (!decoder) {
        state.SkipWithError("open");
        return;
    }
    std::vector<uint8_t> buffer(16384);
    for (auto _ : state) {
        // The previous pass left the decoder at the end, so without the rewind later iterations
        // would have nothing to decode.
        decoder->Rewind();
        while (decoder->Read(buffer) == static_cast<int>(buffer.size())) {}
    }
}
BENCHMARK(BM_OggEngineDecoder)->Unit(benchmark::kMillisecond);

// The same, converted to 48 kHz as a player does.
void BM_OggEngineDecoderTo48k(benchmark::State& state) {
    auto decoder = OpenEngineDecoder();
    CPcmConverter converter;
    // Init returns true on failure. The null test comes first because the arguments of Init
    // dereference decoder.
    if (!decoder || converter.Init(decoder->GetSampleRate(), decoder->GetChannels(), 16, kRate)) {
        state.SkipWithError("open");
        return;
    }
    std::vector<uint8_t> buffer(16384);
    std::vector<int16_t> out;
    for (auto _ : state) {
        decoder->Rewind();
        converter.Reset();
        for (;;) {
            const int n = decoder->Read(buffer);
            // clear keeps the capacity, so the memory is reused from block to block.
            out.clear();
            // The test also keeps a negative result from turning into a huge size_t.
            if (n > 0) (void)converter.Convert(std::span<const uint8_t>(buffer.data(), static_cast<size_t>(n)), out);
            // Checked after the conversion, so that the last, partly filled block is converted
            // too.
            if (n < static_cast<int>(buffer.size())) break;
        }
    }
}
BENCHMARK(BM_OggEngineDecoderTo48k)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    velmora::bench::CRatioReporter reporter(velmora::bench::EMeasure::CpuTime);
    return velmora::bench::RunWithRatios(argc, argv, reporter, [](const velmora::bench::CRatioReporter& times) {
        std::printf("\nMixing, CPU time per second of output (share of one core):\n");
        // These strings must match the registered names, with the argument after the slash. A time
        // of 5000 microseconds prints as 0.5 %.
        for (const char* name : {"BM_Mix/1", "BM_Mix/8", "BM_Mix/32"})
            if (auto t = times.Find(name)) std::printf("  %-12s %8.4f %%\n", name, *t / 1e6 * 100);
        std::printf("\nOgg decoding of 10 s of 44.1 kHz stereo, against libvorbisfile alone:\n");
        // These are times, so a ratio above 1 means slower than the reference: 30 ms against 20 ms
        // prints 1.50x.
        for (const char* name : {"BM_OggEngineDecoder", "BM_OggEngineDecoderTo48k"})
            if (auto pair = times.Pair(name, "BM_OggReferenceVorbisfile"))
                std::printf("  %-26s %6.2fx  (%.1f ms; reference %.1f ms)\n", name, pair->value / pair->reference,
                            pair->value, pair->reference);
    });
}
