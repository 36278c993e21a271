// One frame of a scene of 200 image layers, each moved by a tween of its
// own: the tween update plus the software render, against the same scene
// standing still (render only) in the same run. Prints the ratios.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/bench_report.h"
#include "file/file_factory.h"
#include "graphics/soft/soft_renderer.h"
#include "layer/layer.h"
#include "layer/tween/int_tween.h"
#include "layer/tween/tween_property.h"
#include "layer/tween/tween_registry.h"
#include "layer/velmora_layer.h"

namespace {

using namespace velmora;

// Measures how much longer a software-rendered frame takes when the layers' properties are being
// tweened. Every benchmark builds its own SScene and draws it through the same Render method, so
// the tweened runs differ by the registry update and by what the changed properties cost to draw.
// The tweens live in a process-wide registry, which outlasts the scene and has to be emptied
// before the next run. main divides each time by that of the still scene.
constexpr int kLayers = 200;
constexpr int kWidth = 1280, kHeight = 720;
constexpr int kSprite = 64;
constexpr unsigned kFrame = 16;

// Members are built in the order declared, and later ones need earlier ones: loaders takes files,
// manager takes surfaces and loaders, root takes manager. Destruction runs the other way, so the
// nodes go before the window whose address the renderer was given.
struct SScene {
    CHeadlessWindow window{kWidth, kHeight};
    std::shared_ptr<CSoftRenderer> renderer = std::make_shared<CSoftRenderer>();
    CSurfaceFactory surfaces;
    CFileFactory files;
    CGraphicLoaders loaders{files};
    std::shared_ptr<CSurfaceManager> manager = std::make_shared<CSurfaceManager>(surfaces, loaders, 0);
    std::shared_ptr<CVelmoraLayer> root = std::make_shared<CVelmoraLayer>(manager);
    std::vector<std::shared_ptr<CVelmoraLayer>> nodes;

    SScene() {
        renderer->Init(&window);
        // A half-transparent sprite picture shared by every layer.
        auto sprite = std::make_shared<CSurface>();
        sprite->Init(kSprite, kSprite, PIXEL_BITS_32, 0);
        // Red rises with x and blue with y. Pixel (10, 20) becomes 0x80280050, from 40 << 16 and
        // 80. The largest value is 63 * 4 = 252, so neither spills into the next byte.
        for (int y = 0; y < kSprite; ++y)
            for (int x = 0; x < kSprite; ++x)
                reinterpret_cast<uint32_t*>(sprite->GetLine(y))[x] = 0x80000000u | uint32_t(x * 4 << 16 | y * 4);
        for (int i = 0; i < kLayers; ++i) {
            std::shared_ptr<ILayer> layer = std::make_shared<CLayer>(renderer);
            layer->SetSurface(sprite);
            auto node = std::make_shared<CVelmoraLayer>(manager, layer);
            // The remainders scatter the sprites but keep them whole inside the picture: x is at
            // most 1215, and 1215 + 64 = 1279. Layer 33 lands at 1221 % 1216 = 5.
            node->SetX((i * 37) % (kWidth - kSprite));
            node->SetY((i * 53) % (kHeight - kSprite));
            // Starting at 1000 gives the names s1000 to s1199 the same length, so their text order
            // is also their index order.
            root->SetChild("s" + std::to_string(1000 + i), node);
            nodes.push_back(node);
        }
        root->Commit();
    }
    void Render() {
        renderer->RenderStart();
        renderer->ClearScreen();
        root->Render(CMatrix2D(), 255.0f);
        renderer->RenderEnd();
    }
};

void BM_StillSceneRender(benchmark::State& state) {
    SScene scene;
    for (auto _ : state) {
        scene.Render();
        // Makes the compiler treat the drawn pixels as read, so that it cannot drop the writes.
        benchmark::ClobberMemory();
    }
}

// property: which property every tween drives.
void RunTweened(benchmark::State& state, ETweenProperty property) {
    SScene scene;
    // The nodes stop their tweens through the process-wide registry.
    CTweenRegistry& registry = TweenRegistry();
    for (int i = 0; i < kLayers; ++i) {
        // Left starts from the node's own place, so node 1 goes from 37 to 77. Alpha runs from 0
        // to 255 and rotation from 0 to 360, the same for all nodes.
        const int from = property == TWEEN_LEFT ? scene.nodes[size_t(i)]->GetX() : 0;
        const int to = property == TWEEN_LEFT ? from + 40 : property == TWEEN_ALPHA ? 255 : 360;
        auto tween = std::make_unique<CIntTween>(
            MakePropertySetter(std::weak_ptr<CVelmoraLayer>(scene.nodes[size_t(i)]), property), from, to, 1000, 0);
        tween->SetRepeat(-1);
        // The registry takes ownership of the tween, and the node is handed just what
        // RegisterTween returns. The setter above holds the node weakly, so a tween does not keep
        // its node alive.
        scene.nodes[size_t(i)]->AddTween(registry.RegisterTween(std::move(tween)));
    }
    unsigned now = 0;
    for (auto _ : state) {
        // Time is simulated in steps of 16, so the tweens pass through the same values on a fast
        // or a slow machine. Advancing before rendering makes the frame show the new values.
        registry.AdvanceTweens(now += kFrame);
        scene.Render();
        benchmark::ClobberMemory();
    }
    // Google Benchmark may call this function several times, and three benchmarks share the
    // registry. Tweens left behind would be advanced in the next run too and add to its time.
    for (auto& node : scene.nodes) node->StopTweens();
    registry.Clear();
}

void BM_TweenedLeftUpdateAndRender(benchmark::State& state) { RunTweened(state, TWEEN_LEFT); }
void BM_TweenedAlphaUpdateAndRender(benchmark::State& state) { RunTweened(state, TWEEN_ALPHA); }
void BM_TweenedRotateUpdateAndRender(benchmark::State& state) { RunTweened(state, TWEEN_ROTATE); }

BENCHMARK(BM_StillSceneRender)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TweenedLeftUpdateAndRender)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TweenedAlphaUpdateAndRender)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TweenedRotateUpdateAndRender)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    velmora::bench::CRatioReporter reporter(velmora::bench::EMeasure::CpuTime);
    return velmora::bench::RunWithRatios(argc, argv, reporter, [](const velmora::bench::CRatioReporter& times) {
        const char* reference = "BM_StillSceneRender";
        const auto ref = times.Find(reference);
        // Without a usable reference there is nothing to divide by, so no table is printed.
        if (!ref || *ref <= 0) return;
        std::printf("\n%d layers of %dx%d on %dx%d, frame time against the same scene standing still:\n", kLayers,
                    kSprite, kSprite, kWidth, kHeight);
        // Compares std::string with a C string, thus by text. A frame of 6 ms against 5 ms
        // standing still prints as 1.20x.
        for (const auto& [name, time] : times.Values())
            if (name != reference)
                std::printf("  %-34s %6.2fx  (%.2f ms per frame)\n", name.c_str(), time / *ref, time);
    });
}
