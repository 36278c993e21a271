// Frame time of a full scene through the stage, on the software and the
// OpenGL renderer: a 1920x1080 background, five 800x1000 sprites with alpha
// (one rotated and scaled), a layer faded to 50%. "changing" turns the rotated
// sprite by a degree every frame; "static" changes nothing, so it gives the
// frames per second of an idle screen. Prints OpenGL against software at the
// end (the software run is the reference).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "common/bench_report.h"
#include "common/bench_stage.h"
#include "platform/dynamic_variables.h"
#include "stage/stage.h"

namespace velmora {
namespace {

void Paint(ISurface& s, int seed) {
    s.Lock();
    for (int y = 0; y < s.GetHeight(); ++y) {
        uint8_t* row = s.GetLine(y);
        for (int x = 0; x < s.GetWidth(); ++x) {
            uint8_t* p = row + x * 4;
            p[0] = uint8_t(x + seed);
            p[1] = uint8_t(y * 3 + seed);
            p[2] = uint8_t((x ^ y) + seed);
            // Opaque middle, soft edge, transparent corners.
            const int edge = std::min(std::min(x, s.GetWidth() - 1 - x), std::min(y, s.GetHeight() - 1 - y));
            p[3] = uint8_t(std::min(edge * 4, 255));
        }
    }
    s.Update();
    s.Unlock();
}

struct CScene {
    CHeadlessWindow window{1920, 1080};
    std::unique_ptr<CStage> stage;
    std::shared_ptr<CVelmoraLayer> rotated;

    bool Build(bool software) {
        stage = bench::MakeBenchStage(window, software);
        if (stage->IsSoftware() != software) return true;

        auto add = [this](const std::string& name, int w, int h, PIXEL_BITS bits, int seed) {
            auto surface = stage->GetSurfaceFactory()->CreateSurface();
            if (surface->Init(w, h, bits, 0)) std::fprintf(stderr, "stage_bench: no %dx%d surface\n", w, h);
            Paint(*surface, seed);
            auto layer = stage->GetLayerFactory()->CreateLayer();
            layer->SetSurface(surface);
            auto node = std::make_shared<CVelmoraLayer>(stage->GetSurfaceManager(), layer);
            stage->GetRootLayer()->SetChild(name, node);
            return node;
        };
        add("0bg", 1920, 1080, PIXEL_BITS_24, 0);
        for (int i = 0; i < 5; ++i) {
            auto sprite = add("sprite" + std::to_string(i), 800, 1000, PIXEL_BITS_32, 40 * i);
            sprite->SetX(-200 + 300 * i);
            sprite->SetY(40);
            if (i == 2) {
                rotated = sprite;
                sprite->SetAnchorX(400);
                sprite->SetAnchorY(500);
                sprite->SetRotate(15);
                sprite->SetXScale(0x14000);
                sprite->SetYScale(0x14000);
            }
        }
        auto faded = add("zfaded", 1920, 300, PIXEL_BITS_24, 90);
        faded->SetY(780);
        faded->SetAlpha(128);
        stage->Flip();
        return false;
    }
};

void Frame(benchmark::State& state, bool software, bool changing) {
    CScene scene;
    if (scene.Build(software)) {
        state.SkipWithError("OpenGL renderer unavailable");
        return;
    }
    auto gl = std::dynamic_pointer_cast<CGlRenderer>(scene.stage->GetRenderer()->GetActiveRenderer());
    int angle = 15;
    // Textures are uploaded and caches built by the first frames.
    for (int i = 0; i < 2; ++i) scene.stage->Render();
    if (gl) gl->Finish();
    for (auto _ : state) {
        if (changing) scene.rotated->SetRotate(++angle);
        scene.stage->Render();
        // The frame counts once the hardware has drawn it.
        if (gl) gl->Finish();
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    scene.stage.reset();
    CDynamicVariables::Destroy();
}

BENCHMARK_CAPTURE(Frame, soft_changing, true, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Frame, gl_changing, false, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Frame, soft_static, true, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Frame, gl_static, false, false)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
    velmora::bench::CRatioReporter reporter(velmora::bench::EMeasure::RealTime);
    return velmora::bench::RunWithRatios(argc, argv, reporter, [](const velmora::bench::CRatioReporter& times) {
        // The names carry the /real_time suffix; match the case label alone.
        auto find = [&times](const std::string& label) {
            for (const auto& [name, time] : times.Values())
                if (name.find("/" + label) != std::string::npos) return time;
            return 0.0;
        };
        std::printf("\nOpenGL frame time against software (reference = 1.00):\n");
        for (const char* kind : {"changing", "static"}) {
            const double soft = find(std::string("soft_") + kind), gl = find(std::string("gl_") + kind);
            if (soft > 0 && gl > 0)
                std::printf("  %-9s software %8.2f ms  OpenGL %8.2f ms  ratio %.2f  (%.1f fps against %.1f)\n", kind,
                            soft, gl, gl / soft, 1000.0 / gl, 1000.0 / soft);
        }
        const double idle = find("soft_static");
        if (idle > 0)
            velmora::bench::PrintRow(
                {"a frame where nothing changed (software, rotated layer)", "", 0, idle, "ms", 0, 0.3});
    });
}
