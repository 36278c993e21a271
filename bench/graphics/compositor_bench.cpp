// The software compositor against pixman on the same 1920x1080 pixels.
// Prints, after the benchmark table, each case's time as a ratio to its
// reference (below 1 means faster than the reference).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <pixman.h>

#include "common/bench_report.h"
#include "graphics/soft/compositor.h"
#include "graphics/soft/soft_renderer.h"
#include "layer/layer.h"

namespace velmora {
namespace {

constexpr int kW = 1920, kH = 1080;

// Cold runs cycle through this many screens of source and destination,
// 66 MB in all, so that no cache holds them.
constexpr int kColdSets = 4;

// One screen of source and one of destination, each 1920 * 1080 * 4 = 8,294,400 bytes. The cases
// share these buffers and write into dst, so its contents carry over from one case to the next,
// while src stays as generated.
struct CPixels {
    std::vector<uint32_t> src, dst;
    // The fixed seed gives the same pixels in every run, which keeps timings comparable where the
    // work depends on alpha.
    explicit CPixels(uint32_t seed = 7) : src(size_t(kW) * kH), dst(size_t(kW) * kH) {
        std::mt19937 rng(seed);
        for (auto& p : src) {
            p = rng();
            // Premultiplied, so that pixman's OVER sees valid pixels.
            const uint32_t a = p >> 24;
            uint32_t c = 0;
            // Scales each colour channel by alpha, rounding down. For 0x80FF4020 alpha is 128, so
            // 255, 64 and 32 become 128, 32 and 16, and the pixel ends as 0x80802010. No channel
            // can exceed alpha.
            for (int s = 0; s < 24; s += 8) c |= (((p >> s) & 255) * a / 255) << s;
            p = (a << 24) | c;
        }
        for (auto& p : dst) p = rng() | 0xFF000000;
    }
    static CPixels& Get() {
        static CPixels pixels;
        return pixels;
    }
    // Set i of the working set: set 0 is the warm one above.
    static CPixels& Set(int i) {
        // The first call builds all the extra sets, even when it asks for set 0. They use seeds 8,
        // 9 and 10, so no two sets start from the same seed.
        static std::vector<std::unique_ptr<CPixels>> sets = [] {
            std::vector<std::unique_ptr<CPixels>> made;
            for (int k = 1; k < kColdSets; ++k) made.push_back(std::make_unique<CPixels>(uint32_t(7 + k)));
            return made;
        }();
        return i == 0 ? Get() : *sets[size_t(i - 1)];
    }
};

// pixman borrows the vector's memory and does not copy it: the vector must outlive the image and
// must not be resized meanwhile. The stride is in bytes, hence w * 4. The caller releases the
// image with pixman_image_unref.
pixman_image_t* Wrap(std::vector<uint32_t>& v, int w, int h) {
    return pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, v.data(), w * 4);
}

// Blends whole screens row by row with the chosen instruction set. Each iteration blends over the
// result of the one before, as the pixman cases do, so neither side pays for resetting the
// destination.
void Blend(benchmark::State& state, int mode, bool withAlpha, CompositorIsa isa, bool cold) {
    SetCompositorIsa(isa);
    int set = 0;
    for (auto _ : state) {
        // Cold runs take sets 0, 1, 2, 3, 0 and so on; by the time a set comes round again the
        // other three have pushed it out of cache. Warm runs stay on set 0.
        auto& p = CPixels::Set(cold ? set++ % kColdSets : 0);
        for (int y = 0; y < kH; ++y)
            BlendRow(reinterpret_cast<uint8_t*>(p.dst.data() + size_t(y) * kW),
                     reinterpret_cast<const uint8_t*>(p.src.data() + size_t(y) * kW), kW, mode, withAlpha, 255, 0);
        // Makes the compiler treat the written pixels as read, so that it cannot drop the work.
        benchmark::ClobberMemory();
    }
    // The setting outlives this function and the layer cases do not choose one, so it is put back
    // for whatever runs next.
    SetCompositorIsa(CompositorIsa::Avx2);
    // Counts destination bytes only, the same way in Blend, Pixman and Memcpy, so their throughput
    // columns compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * 4);
}

void Pixman(benchmark::State& state, pixman_op_t op, bool cold) {
    pixman_image_t* srcs[kColdSets];
    pixman_image_t* dsts[kColdSets];
    // Only the first sets slots of both arrays are filled. The loops below must stop at sets, not
    // at kColdSets, or a warm run would touch uninitialised pointers.
    const int sets = cold ? kColdSets : 1;
    for (int i = 0; i < sets; ++i) {
        srcs[i] = Wrap(CPixels::Set(i).src, kW, kH);
        dsts[i] = Wrap(CPixels::Set(i).dst, kW, kH);
    }
    int set = 0;
    for (auto _ : state) {
        const int i = set++ % sets;
        // The null image means no mask, matching the full opacity of 255 passed to BlendRow.
        pixman_image_composite32(op, srcs[i], nullptr, dsts[i], 0, 0, 0, 0, 0, 0, kW, kH);
        benchmark::ClobberMemory();
    }
    for (int i = 0; i < sets; ++i) {
        // Releases just the wrappers; the pixels belong to CPixels and serve later cases.
        pixman_image_unref(srcs[i]);
        pixman_image_unref(dsts[i]);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * 4);
}

// Copies row by row as Blend does, so both sides of the opaque copy comparison walk memory alike.
// It leaves source pixels, translucent ones included, in the shared dst; the transformed cases
// that follow read src alone.
void Memcpy(benchmark::State& state) {
    auto& p = CPixels::Get();
    for (auto _ : state) {
        for (int y = 0; y < kH; ++y)
            std::memcpy(p.dst.data() + size_t(y) * kW, p.src.data() + size_t(y) * kW, size_t(kW) * 4);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * 4);
}

// A 1280x720 picture turned by the given degrees and scaled by 1.5 about the
// centre of the screen, bilinear, blended normally. The turn and the scale
// are in the world matrix alone, so that the layer applies them once.
constexpr int kLw = 1280, kLh = 720;
// 1280 * 1.5 = 1920 and 720 * 1.5 = 1080, so the unturned picture would just cover the screen.
// Once turned, its corners fall outside and parts of the screen stay uncovered.
constexpr float kScale = 1.5f;

// The steps apply to a point from the last call to the first: the picture's centre (640, 360)
// moves to the origin, is scaled and turned there, then lands on the screen's centre (960, 540).
// Another order would turn it about a corner. Both transformed cases take their matrix from here,
// so they draw the same placement.
CMatrix2D LayerMatrix(int degrees) {
    CMatrix2D m;
    m.Translate(kW / 2.0f, kH / 2.0f);
    m.Rotate(float(degrees) * 3.1415927f / 180.0f);
    m.Scale(kScale, kScale);
    m.Translate(-kLw / 2.0f, -kLh / 2.0f);
    return m;
}

void VelmoraTransformed(benchmark::State& state, int degrees) {
    auto& p = CPixels::Get();
    auto renderer = std::make_shared<CNullRenderer>();
    auto screen = std::make_shared<CSurface>();
    screen->Init(kW, kH, PIXEL_BITS_32, SURFACE_RENDER_TARGET);
    renderer->SetRenderTarget(screen);
    auto picture = std::make_shared<CSurface>();
    picture->Init(kLw, kLh, PIXEL_BITS_32, 0);
    // Takes the top left 1280x720 of the shared source. Rows are copied one at a time because
    // source rows lie 1920 pixels apart, more than the picture is wide.
    for (int y = 0; y < kLh; ++y) std::memcpy(picture->GetLine(y), p.src.data() + size_t(y) * kW, size_t(kLw) * 4);
    CLayer layer(renderer);
    layer.SetSurface(picture);
    const CMatrix2D world = LayerMatrix(degrees);
    layer.Render(world, 255);  // sets up the matrices
    for (auto _ : state) {
        layer.OnRender(world, 255, CHANGE_CONTENT);  // rebuild the transformed cache every time
        benchmark::ClobberMemory();
    }
}

// The pixman side of VelmoraTransformed: same picture, same placement, bilinear, drawn over an
// opaque black screen of its own.
void PixmanTransformed(benchmark::State& state, int degrees) {
    auto& p = CPixels::Get();
    std::vector<uint32_t> picture(size_t(kLw) * kLh);
    for (int y = 0; y < kLh; ++y)
        std::memcpy(picture.data() + size_t(y) * kLw, p.src.data() + size_t(y) * kW, size_t(kLw) * 4);
    std::vector<uint32_t> screen(size_t(kW) * kH, 0xFF000000);
    pixman_image_t* src = Wrap(picture, kLw, kLh);
    pixman_image_t* dst = Wrap(screen, kW, kH);
    CMatrix2D inv = LayerMatrix(degrees);
    // pixman's transform maps destination pixels back to source pixels, the opposite direction to
    // the layer's world matrix, so it needs the inverse.
    inv.Invert();
    pixman_transform_t t;
    pixman_transform_init_identity(&t);
    // Entries are 16.16 fixed point. At 10 degrees the first is cos(10) / 1.5, about 0.6565,
    // stored as roughly 43026 / 65536. The translation goes in the third column, and the last row
    // keeps its identity values, which makes the transform affine.
    t.matrix[0][0] = pixman_double_to_fixed(inv.A());
    t.matrix[0][1] = pixman_double_to_fixed(inv.B());
    t.matrix[0][2] = pixman_double_to_fixed(inv.Tx());
    t.matrix[1][0] = pixman_double_to_fixed(inv.C());
    t.matrix[1][1] = pixman_double_to_fixed(inv.D());
    t.matrix[1][2] = pixman_double_to_fixed(inv.Ty());
    pixman_image_set_transform(src, &t);
    pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    for (auto _ : state) {
        // The whole screen is composited. Pixels that map outside the picture read as transparent,
        // pixman's default without a repeat mode, and OVER leaves the screen unchanged there.
        pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kW, kH);
        benchmark::ClobberMemory();
    }
    // The images go before the two local vectors they point into are destroyed.
    pixman_image_unref(src);
    pixman_image_unref(dst);
}

// The first argument after the function names the run, here Blend/normal_alpha, and main finds it
// by that text. Mode 0 with alpha is the normal blend, mode 0 without alpha the opaque copy, and
// mode 1 the additive blend.
BENCHMARK_CAPTURE(Blend, normal_alpha, 0, true, CompositorIsa::Avx2, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Blend, normal_alpha_sse2, 0, true, CompositorIsa::Sse2, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Pixman, over, PIXMAN_OP_OVER, false)->Unit(benchmark::kMillisecond);
// A cold case is paired with the cold pixman case, since a warm reference would add the cost of
// cache misses to one side only.
BENCHMARK_CAPTURE(Blend, normal_alpha_cold, 0, true, CompositorIsa::Avx2, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Pixman, over_cold, PIXMAN_OP_OVER, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Blend, add, 1, false, CompositorIsa::Avx2, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Blend, add_sse2, 1, false, CompositorIsa::Sse2, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Pixman, add, PIXMAN_OP_ADD, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Blend, add_cold, 1, false, CompositorIsa::Avx2, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Pixman, add_cold, PIXMAN_OP_ADD, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Blend, copy, 0, false, CompositorIsa::Avx2, false)->Unit(benchmark::kMillisecond);
BENCHMARK(Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(VelmoraTransformed, 10deg, 10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PixmanTransformed, 10deg, 10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(VelmoraTransformed, 30deg, 30)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PixmanTransformed, 30deg, 30)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
    // CPU time: the machine may be shared, and wall time then measures the
    // neighbours.
    velmora::bench::CRatioReporter reporter(velmora::bench::EMeasure::CpuTime);
    return velmora::bench::RunWithRatios(argc, argv, reporter, [](const velmora::bench::CRatioReporter& times) {
        const struct {
            const char* label;
            const char* ours;
            const char* reference;
        } pairs[] = {
            {"normal with alpha vs pixman OVER", "Blend/normal_alpha", "Pixman/over"},
            {"normal with alpha (SSE2) vs pixman OVER", "Blend/normal_alpha_sse2", "Pixman/over"},
            {"normal with alpha, cold vs pixman OVER", "Blend/normal_alpha_cold", "Pixman/over_cold"},
            {"additive vs pixman ADD", "Blend/add", "Pixman/add"},
            {"additive (SSE2) vs pixman ADD", "Blend/add_sse2", "Pixman/add"},
            {"additive, cold vs pixman ADD", "Blend/add_cold", "Pixman/add_cold"},
            {"opaque copy vs memcpy", "Blend/copy", "Memcpy"},
            {"1.5x, 10 deg, bilinear vs pixman", "VelmoraTransformed/10deg", "PixmanTransformed/10deg"},
            {"1.5x, 30 deg, bilinear vs pixman", "VelmoraTransformed/30deg", "PixmanTransformed/30deg"},
        };
        std::printf("\n%-42s %12s %12s %8s\n", "case (1920x1080)", "velmora", "reference", "ratio");
        for (const auto& p : pairs) {
            const auto pair = times.Pair(p.ours, p.reference);
            // A case left out by a command line filter, or one that failed, loses its row; the
            // rest of the table still prints.
            if (!pair) continue;
            // The times are in milliseconds only because every case above is registered with
            // kMillisecond; the reporter passes on each run's own unit.
            std::printf("%-42s %10.3fms %10.3fms %8.2f\n", p.label, pair->value, pair->reference,
                        pair->value / pair->reference);
        }
        for (const char* degrees : {"10", "30"}) {
            const std::string name = std::string("/") + degrees + "deg";
            // Only the transformed cases carry a goal: at most 0.33 of pixman's time. 3 ms against
            // 10 ms gives 0.3 and meets it, 4 ms gives 0.4 and does not.
            if (const auto pair = times.Pair("VelmoraTransformed" + name, "PixmanTransformed" + name))
                velmora::bench::PrintRow(
                    {std::string("a layer scaled 1.5x and rotated ") + degrees + " deg, bilinear, 1920x1080", "pixman",
                     pair->reference, pair->value, "ms", 0.33});
        }
        // Tells the reader whether this processor has the instruction set that the Avx2 cases ask
        // for.
        std::printf("AVX2 %s on this processor\n", velmora::CpuHasAvx2() ? "available" : "not available");
    });
}
