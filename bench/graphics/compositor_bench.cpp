// The software compositor against pixman on the same 1920x1080 pixels.
// Prints, after the benchmark table, each case's time as a ratio to its
// reference (below 1 means faster than the reference).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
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

struct CPixels {
    std::vector<uint32_t> src, dst;
    CPixels() : src(size_t(kW) * kH), dst(size_t(kW) * kH) {
        std::mt19937 rng(7);
        for (auto& p : src) {
            p = rng();
            // Premultiplied, so that pixman's OVER sees valid pixels.
            const uint32_t a = p >> 24;
            uint32_t c = 0;
            for (int s = 0; s < 24; s += 8) c |= (((p >> s) & 255) * a / 255) << s;
            p = (a << 24) | c;
        }
        for (auto& p : dst) p = rng() | 0xFF000000;
    }
    static CPixels& Get() {
        static CPixels pixels;
        return pixels;
    }
};

pixman_image_t* Wrap(std::vector<uint32_t>& v, int w, int h) {
    return pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, v.data(), w * 4);
}

void Blend(benchmark::State& state, int mode, bool withAlpha, CompositorIsa isa) {
    auto& p = CPixels::Get();
    SetCompositorIsa(isa);
    for (auto _ : state) {
        for (int y = 0; y < kH; ++y)
            BlendRow(reinterpret_cast<uint8_t*>(p.dst.data() + size_t(y) * kW),
                     reinterpret_cast<const uint8_t*>(p.src.data() + size_t(y) * kW), kW, mode, withAlpha, 255, 0);
        benchmark::ClobberMemory();
    }
    SetCompositorIsa(CompositorIsa::Avx2);
    state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * 4);
}

void Pixman(benchmark::State& state, pixman_op_t op) {
    auto& p = CPixels::Get();
    pixman_image_t* src = Wrap(p.src, kW, kH);
    pixman_image_t* dst = Wrap(p.dst, kW, kH);
    for (auto _ : state) {
        pixman_image_composite32(op, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kW, kH);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
    state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * 4);
}

void Memcpy(benchmark::State& state) {
    auto& p = CPixels::Get();
    for (auto _ : state) {
        for (int y = 0; y < kH; ++y)
            std::memcpy(p.dst.data() + size_t(y) * kW, p.src.data() + size_t(y) * kW, size_t(kW) * 4);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * 4);
}

// A 1280x720 picture turned by 30 degrees and scaled by 1.5 about the centre
// of the screen, bilinear, blended normally.
constexpr int kLw = 1280, kLh = 720;
constexpr float kAngle = 30.0f * 3.1415927f / 180.0f, kScale = 1.5f;

CMatrix2D LayerMatrix() {
    CMatrix2D m;
    m.Translate(kW / 2.0f, kH / 2.0f);
    m.Rotate(kAngle);
    m.Scale(kScale, kScale);
    m.Translate(-kLw / 2.0f, -kLh / 2.0f);
    return m;
}

void VelmoraTransformed(benchmark::State& state) {
    auto& p = CPixels::Get();
    auto renderer = std::make_shared<CNullRenderer>();
    auto screen = std::make_shared<CSurface>();
    screen->Init(kW, kH, PIXEL_BITS_32, SURFACE_RENDER_TARGET);
    renderer->SetRenderTarget(screen);
    auto picture = std::make_shared<CSurface>();
    picture->Init(kLw, kLh, PIXEL_BITS_32, 0);
    for (int y = 0; y < kLh; ++y) std::memcpy(picture->GetLine(y), p.src.data() + size_t(y) * kW, size_t(kLw) * 4);
    CLayer layer(renderer);
    layer.SetSurface(picture);
    layer.SetRotate(30);
    layer.SetXScale(int(kScale * 65536));
    layer.SetYScale(int(kScale * 65536));
    const CMatrix2D world = LayerMatrix();
    layer.Render(world, 255);  // sets up the matrices
    for (auto _ : state) {
        layer.OnRender(world, 255, CHANGE_CONTENT);  // rebuild the transformed cache every time
        benchmark::ClobberMemory();
    }
}

void PixmanTransformed(benchmark::State& state) {
    auto& p = CPixels::Get();
    std::vector<uint32_t> picture(size_t(kLw) * kLh);
    for (int y = 0; y < kLh; ++y)
        std::memcpy(picture.data() + size_t(y) * kLw, p.src.data() + size_t(y) * kW, size_t(kLw) * 4);
    std::vector<uint32_t> screen(size_t(kW) * kH, 0xFF000000);
    pixman_image_t* src = Wrap(picture, kLw, kLh);
    pixman_image_t* dst = Wrap(screen, kW, kH);
    CMatrix2D inv = LayerMatrix();
    inv.Invert();
    pixman_transform_t t;
    pixman_transform_init_identity(&t);
    t.matrix[0][0] = pixman_double_to_fixed(inv.A());
    t.matrix[0][1] = pixman_double_to_fixed(inv.B());
    t.matrix[0][2] = pixman_double_to_fixed(inv.Tx());
    t.matrix[1][0] = pixman_double_to_fixed(inv.C());
    t.matrix[1][1] = pixman_double_to_fixed(inv.D());
    t.matrix[1][2] = pixman_double_to_fixed(inv.Ty());
    pixman_image_set_transform(src, &t);
    pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kW, kH);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
}

BENCHMARK_CAPTURE(Blend, normal_alpha, 0, true, CompositorIsa::Avx2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Blend, normal_alpha_sse2, 0, true, CompositorIsa::Sse2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Pixman, over, PIXMAN_OP_OVER)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Blend, add, 1, false, CompositorIsa::Avx2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Blend, add_sse2, 1, false, CompositorIsa::Sse2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Pixman, add, PIXMAN_OP_ADD)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Blend, copy, 0, false, CompositorIsa::Avx2)->Unit(benchmark::kMillisecond);
BENCHMARK(Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(VelmoraTransformed)->Unit(benchmark::kMillisecond);
BENCHMARK(PixmanTransformed)->Unit(benchmark::kMillisecond);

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
            {"additive vs pixman ADD", "Blend/add", "Pixman/add"},
            {"additive (SSE2) vs pixman ADD", "Blend/add_sse2", "Pixman/add"},
            {"opaque copy vs memcpy", "Blend/copy", "Memcpy"},
            {"rotated+scaled bilinear vs pixman", "VelmoraTransformed", "PixmanTransformed"},
        };
        std::printf("\n%-42s %12s %12s %8s\n", "case (1920x1080)", "velmora", "reference", "ratio");
        for (const auto& p : pairs) {
            const auto pair = times.Pair(p.ours, p.reference);
            if (!pair) continue;
            std::printf("%-42s %10.3fms %10.3fms %8.2f\n", p.label, pair->value, pair->reference,
                        pair->value / pair->reference);
        }
        std::printf("AVX2 %s on this processor\n", velmora::CpuHasAvx2() ? "available" : "not available");
    });
}
