// One frame of input through the layer tree: polling, then the input pass
// over 1,000 image layers of which 50 have click and roll-over handlers,
// with the pointer wandering over them. Layers without handlers must cost
// no hit test, so the frame should cost about what the 50 interactive
// layers cost alone (the reference), and far less than 1,000 of them.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "common/bench_report.h"
#include "graphics/soft/soft_renderer.h"
#include "input/input.h"
#include "layer/layer.h"
#include "layer/velmora_layer.h"
#include "platform/key_state.h"

namespace {

using namespace velmora;

constexpr int kWidth = 1280, kHeight = 720;
constexpr int kLayers = 1000;
constexpr int kInteractiveEvery = 20;  // 50 of 1,000

// Builds count layers in a grid; every step-th one gets handlers (step 1:
// all of them). only: just the layers with handlers.
struct SScene {
    std::shared_ptr<CNullRenderer> renderer = std::make_shared<CNullRenderer>();
    CVelmoraLayer root{nullptr};
    int events = 0;

    SScene(int count, int step, bool onlyInteractive) {
        auto surface = std::make_shared<CSurface>();
        (void)surface->Init(48, 48, PIXEL_BITS_32, 0);
        surface->Fill(0xC0808080);
        char name[16];
        for (int i = 0; i < count; ++i) {
            const bool interactive = i % step == 0;
            if (onlyInteractive && !interactive) continue;
            auto layer = std::make_shared<CLayer>(renderer);
            layer->SetSurface(surface);
            layer->SetX((i * 37) % (kWidth - 48));
            layer->SetY((i * 23) % (kHeight - 48));
            if (interactive) {
                layer->SetEventHandler(LAYER_EVENT_CLICK, [this] { ++events; });
                layer->SetEventHandler(LAYER_EVENT_ROLLOVER, [this] { ++events; });
                layer->SetEventHandler(LAYER_EVENT_ROLLOUT, [this] { ++events; });
            }
            std::snprintf(name, sizeof name, "l%04d", i);
            root.SetChild(name, std::make_shared<CVelmoraLayer>(nullptr, std::static_pointer_cast<ILayer>(layer)));
        }
        root.Commit();
    }
};

void Frame(benchmark::State& state, int step, bool onlyInteractive) {
    platform::ReleaseAllKeys();
    platform::SetWindowForeground(true);
    platform::SetClientSize(kWidth, kHeight);
    SScene scene(kLayers, step, onlyInteractive);
    CInput& input = CInput::Instance();
    const CMatrix2D screen;
    uint32_t now = 0;
    double angle = 0.0;
    for (auto _ : state) {
        // The pointer circles the picture, entering and leaving layers.
        angle += 0.05;
        platform::SetCursorClientPosition(int(kWidth / 2 + 300 * std::cos(angle)),
                                          int(kHeight / 2 + 300 * std::sin(angle)));
        input.Update(now += 16);
        scene.root.ProcessInput(screen, 255);
        benchmark::DoNotOptimize(scene.events);
    }
    state.counters["events"] = double(scene.events);
}

BENCHMARK_CAPTURE(Frame, mixed_1000_of_which_50, kInteractiveEvery, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Frame, reference_50_alone, kInteractiveEvery, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Frame, all_1000_interactive, 1, false)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    velmora::bench::CRatioReporter reporter(velmora::bench::EMeasure::CpuTime);
    return velmora::bench::RunWithRatios(argc, argv, reporter, [](const velmora::bench::CRatioReporter& times) {
        std::printf("\nInput frame, 1,000 layers with 50 interactive (time per frame):\n");
        const auto alone = times.Pair("Frame/mixed_1000_of_which_50", "Frame/reference_50_alone");
        if (alone)
            std::printf("  against the 50 interactive layers alone (reference = 1.00): %.2f  (%.1f us / %.1f us)\n",
                        alone->value / alone->reference, alone->value, alone->reference);
        const auto all = times.Pair("Frame/mixed_1000_of_which_50", "Frame/all_1000_interactive");
        if (all)
            std::printf("  against all 1,000 interactive (reference = 1.00):          %.2f  (%.1f us / %.1f us)\n",
                        all->value / all->reference, all->value, all->reference);
    });
}
