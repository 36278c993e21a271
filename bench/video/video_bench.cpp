// What a movie costs beyond decoding it: each picture of a 1280x720 movie
// decoded, converted, uploaded and drawn by the full-window player on the
// software and the OpenGL stage, against FFmpeg decoding the same pictures
// alone (one thread each, the reference). And an MJA layer's update, which
// decodes a 640x360 picture, against decoding that JPEG alone. Prints the
// cost per picture and what the player adds to decoding.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "common/bench_report.h"
#include "common/bench_stage.h"
#include "file/byte_order.h"
#include "file/file.h"
#include "graphics/jpg_writer.h"
#include "layer/mja.h"
#include "platform/clock.h"
#include "platform/dynamic_variables.h"
#include "platform/file_system.h"
#include "stage/stage.h"
#include "video/ds_video.h"
#include "video/movie_writer.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Generates its own movie, MJA file and JPEG, then times playing them against decoding them alone.
// CFiles writes everything on first use and removes it at program exit; the benchmarks share that
// one instance. Player and MjaUpdate run on a virtual clock moved by one picture per iteration, so
// the speed of the machine does not decide which picture is due. DecodeOnly and JpegDecode supply
// the references, and main matches the results by name and prints the differences.
constexpr int kW = 1280, kH = 720, kPictures = 90, kRate = 30;

// The bench's files, in a folder of its own for the run.
struct CFiles {
    fs::path folder;
    std::string movie;
    std::string mja;
    std::vector<uint8_t> jpeg;

    CFiles() {
        // The random number keeps two runs at the same time from writing into, or deleting, each
        // other's folder.
        folder = fs::temp_directory_path() / ("velmora_video_bench_" + std::to_string(std::random_device()()));
        fs::create_directories(folder);
        movie = (folder / "movie.mkv").string();
        mja = (folder / "layer.mja").string();
        WriteMovie();
        WriteMja();
    }
    ~CFiles() {
        // The overload with an error code reports a failed removal through it instead of throwing,
        // and an exception leaving a destructor would end the program.
        std::error_code error;
        fs::remove_all(folder, error);
    }
    static CFiles& Get() {
        // Built by the first benchmark that asks, before its timed loop starts, so writing the
        // files is not measured. A benchmark left out by a filter does not trigger it.
        static CFiles files;
        return files;
    }

    // Moving gradients with a little noise: pictures a codec has to work on.
    static void Paint(std::vector<uint32_t>& pixels, int w, int h, int frame) {
        // Seeding with the frame number makes a picture depend on nothing but its size and index,
        // so every run encodes the same content.
        std::mt19937 noise{uint32_t(frame)};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The & 255 lets the gradients wrap round: at frame 10, x = 200 gives r = 270 &
                // 255 = 14. Blue swings between 28 and 228 before the noise flips its lowest three
                // bits, so it never goes negative ahead of the cast to unsigned.
                const auto r = uint32_t((x + frame * 7) & 255), g = uint32_t((y * 2 + frame * 3) & 255);
                const uint32_t b = uint32_t(128 + 100 * std::sin((x + y + frame * 5) * 0.02)) ^ (noise() & 7);
                pixels[size_t(y) * size_t(w) + size_t(x)] = 0xFF000000u | r << 16 | g << 8 | (b & 255);
            }
    }
    void WriteMovie() {
        CMovieWriter writer;
        CMovieWriter::SOptions options;
        options.width = kW;
        options.height = kH;
        options.framesPerSecond = kRate;
        options.quantiser = 4;
        std::string error;
        std::vector<uint32_t> pixels(size_t(kW) * kH);
        // The writer's calls return true on failure. The first failure ends the loop, and the ||
        // below then skips Finish, so the message printed is that of the step that failed.
        bool failed = writer.Open(movie, options, error);
        for (int i = 0; i < kPictures && !failed; ++i) {
            Paint(pixels, kW, kH, i);
            failed = writer.AddPicture(pixels, error);
        }
        if (failed || writer.Finish(error)) std::fprintf(stderr, "video_bench: %s\n", error.c_str());
    }
    void WriteMja() {
        // The header takes eight bytes: the letters MJA with a zero, then the picture rate in
        // bytes 4 to 7. After it each picture follows as a 32-bit length and that many bytes of
        // JPEG.
        std::vector<uint8_t> bytes = {'M', 'J', 'A', 0, 0, 0, 0, 0};
        Store32(bytes.data() + 4, kRate);
        CSurface picture;
        (void)picture.Init(640, 360, PIXEL_BITS_24, 0);
        std::vector<uint32_t> pixels(640 * 360);
        // kRate pictures at kRate per second make one second of animation.
        for (int i = 0; i < kRate; ++i) {
            Paint(pixels, 640, 360, i);
            for (int y = 0; y < 360; ++y)
                std::copy_n(pixels.data() + y * 640, 640, reinterpret_cast<uint32_t*>(picture.GetLine(y)));
            std::vector<uint8_t> encoded;
            // Giving up here leaves no file behind, and MjaUpdate then reports that there is no
            // MJA.
            if (EncodeJpeg(picture, EJpegSource::COLOUR, 85, encoded)) return;
            // The first picture doubles as the input of JpegDecode, so both sides of that
            // comparison decode the same size, quality and kind of content.
            if (i == 0) jpeg = encoded;
            uint8_t size[4];
            Store32(size, uint32_t(encoded.size()));
            bytes.insert(bytes.end(), size, size + 4);
            bytes.insert(bytes.end(), encoded.begin(), encoded.end());
        }
        if (platform::WriteFileAtomically(mja, bytes))
            std::fprintf(stderr, "video_bench: cannot write %s\n", mja.c_str());
    }
};

// The reference: demuxing and decoding with FFmpeg alone, one thread.
void DecodeOnly(benchmark::State& state) {
    const std::string& path = CFiles::Get().movie;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(format, nullptr) < 0) {
        state.SkipWithError("no movie");
        return;
    }
    const AVCodec* codec = nullptr;
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(context, format->streams[stream]->codecpar);
    // The thread count has to be set before avcodec_open2, which sets up the decoder's threads.
    context->thread_count = 1;
    avcodec_open2(context, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // Gets the next picture into frame, or returns false at the end of the movie. It asks the
    // decoder first and feeds it a packet only when no picture is ready, since one packet need not
    // give one picture.
    auto next = [&] {
        for (;;) {
            const int got = avcodec_receive_frame(context, frame);
            if (got == 0) return true;
            if (got == AVERROR_EOF) return false;
            if (av_read_frame(format, packet) < 0) {
                // At the end of the file a null packet starts draining: the decoder hands out the
                // pictures it still holds and then reports AVERROR_EOF.
                avcodec_send_packet(context, nullptr);
                continue;
            }
            if (packet->stream_index == stream) avcodec_send_packet(context, packet);
            // av_read_frame hands over a reference with each packet, so packets of other streams
            // must be released as well.
            av_packet_unref(packet);
        }
    };
    for (auto _ : state) {
        // After the 90 pictures the movie starts again. A drained decoder takes no more packets
        // until it is flushed, so the flush is needed along with the seek. Rewinding is not timed,
        // but decoding the first picture is.
        if (!next()) {
            state.PauseTiming();
            av_seek_frame(format, stream, 0, AVSEEK_FLAG_BACKWARD);
            avcodec_flush_buffers(context);
            state.ResumeTiming();
            next();
        }
        benchmark::DoNotOptimize(frame->data[0]);
        av_frame_unref(frame);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    avformat_close_input(&format);
}

// The player on a stage: each iteration moves the clock one picture on and
// draws, so it decodes, converts, uploads and draws one picture.
void Player(benchmark::State& state, bool software) {
    CFiles& files = CFiles::Get();
    CHeadlessWindow window(kW, kH);
    auto stage = bench::MakeBenchStage(window, software);
    if (stage->IsSoftware() != software) {
        state.SkipWithError("OpenGL renderer unavailable");
        return;
    }
    // Set before the player exists, so that it does not start on the real clock and then see time
    // jump.
    platform::UseVirtualClock();
    CDsVideo::SOptions playerOptions;
    playerOptions.synchronous = true;
    CDsVideo player(stage->GetRenderer(), stage->GetLayerFactory(), stage->GetSurfaceFactory(), playerOptions);
    auto gl = std::dynamic_pointer_cast<CGlRenderer>(stage->GetRenderer()->GetActiveRenderer());
    // The clock counts 1,024,000 units per second, so one picture at 30 per second lasts 34,133
    // units, rounded down.
    const uint64_t step = 1024000 / kRate;
    // Movies are played from the game folder only.
    const std::string oldDir = platform::GetCurrentDir();
    platform::SetCurrentDir(files.folder.string());
    // With the current folder moved to the bench's own, the bare file name is enough. The old
    // folder is restored on both ways out from here, as later benchmarks run in the same process.
    const std::string movie = fs::path(files.movie).filename().string();
    if (player.Play(movie)) {
        platform::SetCurrentDir(oldDir);
        state.SkipWithError("the player refuses the movie");
        return;
    }
    int64_t pictures = 0;
    double shown = -1;
    for (auto _ : state) {
        platform::AdvanceVirtualClock(step);
        player.Update();
        // The movie has run out. Opening it again and fetching its first picture happen with the
        // timer stopped, so this iteration times little more than the drawing.
        if (!player.IsOpen()) {
            state.PauseTiming();
            (void)player.Play(movie);
            player.Update();
            state.ResumeTiming();
        }
        // A picture counts when its time differs from the last one shown. The start value of -1
        // makes the first one count, and after a restart the time falls back, which is a change
        // too.
        if (player.GetPictureTime() != shown) {
            shown = player.GetPictureTime();
            ++pictures;
        }
        player.Render();
        // The picture counts once the hardware has drawn it.
        if (gl) gl->Finish();
    }
    // Every step must show a new picture, or the figure means nothing.
    if (pictures * 10 < int64_t(state.iterations()) * 9) state.SkipWithError("the player showed too few pictures");
    player.Close();
    platform::SetCurrentDir(oldDir);
    stage.reset();
    CDynamicVariables::Destroy();
}

// An MJA layer node's update: one new picture each time.
void MjaUpdate(benchmark::State& state) {
    auto file = std::make_shared<CFile>();
    if (file->Open(CFiles::Get().mja)) {
        state.SkipWithError("no MJA");
        return;
    }
    platform::UseVirtualClock();
    CMja movie;
    if (movie.Open(std::make_shared<CSurface>(), file, true)) {
        state.SkipWithError("MJA does not open");
        return;
    }
    // The first update is left out of the measurement; each timed one follows a clock step of one
    // picture.
    movie.Update();
    for (auto _ : state) {
        platform::AdvanceVirtualClock(1024000 / kRate);
        benchmark::DoNotOptimize(movie.Update());
    }
}

// The reference: the same JPEG decoded alone.
void JpegDecode(benchmark::State& state) {
    const std::vector<uint8_t>& jpeg = CFiles::Get().jpeg;
    // Decoder and surface are kept across iterations, so what they can reuse is not paid for again
    // each time.
    CJpg decoder;
    CSurface picture;
    for (auto _ : state) benchmark::DoNotOptimize(decoder.Decode(picture, jpeg.data(), jpeg.size(), nullptr, 0));
}

BENCHMARK(DecodeOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Player, soft, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Player, gl, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(JpegDecode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MjaUpdate)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
    velmora::bench::CRatioReporter reporter(velmora::bench::EMeasure::RealTime);
    return velmora::bench::RunWithRatios(argc, argv, reporter, [](const velmora::bench::CRatioReporter& times) {
        // Looks for the label anywhere in the name, because names end in /real_time. A benchmark
        // that was skipped or filtered out gives 0.0, and the checks below then leave out its
        // line.
        auto find = [&times](const std::string& label) {
            for (const auto& [name, time] : times.Values())
                if (name.find(label) != std::string::npos) return time;
            return 0.0;
        };
        const double decode = find("DecodeOnly");
        std::printf("\nPer 1280x720 picture (reference: FFmpeg decoding alone, %.2f ms):\n", decode);
        for (const char* kind : {"soft", "gl"}) {
            const double player = find(std::string("Player/") + kind);
            if (decode > 0 && player > 0) {
                // With 5 ms for decoding and 8 ms for the player this prints a ratio of 1.60 and
                // 3.00 ms beyond decoding, which meets the goal.
                std::printf("  %-5s player %6.2f ms  ratio %.2f  beyond decoding %5.2f ms (goal: under 4 ms)\n", kind,
                            player, player / decode, player - decode);
                velmora::bench::PrintRow(
                    {std::string("1280x720 movie picture decoded and shown (") + kind + "; goal: decoding + 4 ms)",
                     "FFmpeg decoding alone", decode, player, "ms", 0, decode + 4});
            }
        }
        const double jpeg = find("JpegDecode"), mja = find("MjaUpdate");
        if (jpeg > 0 && mja > 0)
            std::printf("MJA layer update of a 640x360 picture: %.3f ms, %.2f times decoding the JPEG alone\n", mja,
                        mja / jpeg);
    });
}
