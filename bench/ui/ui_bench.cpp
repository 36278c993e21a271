// Frame time of a screen with ten sliders and an open dialog on the
// software renderer, against the same screen without them (the reference):
// what the widgets add to a frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "common/bench_report.h"
#include "common/bench_stage.h"
#include "graphics/png_loader.h"
#include "platform/dynamic_variables.h"
#include "stage/stage.h"
#include "ui/dialog.h"
#include "ui/ui_slider.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
// Builds a screen on the software stage and times input handling plus rendering for it.
// CScreen::Build stops after the backdrop for the bare case; otherwise it writes two pictures to
// disk, has the sliders load them by path, and opens a dialog as an overlay. Frame warms the
// screen up with two renders, measures, and then releases the dialog, the stage and the dynamic
// variables in that order. main prints the quotient of the two cases.
constexpr int kWidth = 1280, kHeight = 720;

// A solid PNG in the temporary folder; its path.
std::string WritePicture(const std::string& name, int w, int h, uint32_t colour) {
    // The name is fixed, so a later run overwrites the picture instead of adding another. An empty
    // string comes back when the surface, the encoder or the file cannot be set up.
    const fs::path path = fs::temp_directory_path() / ("velmora_ui_bench_" + name + ".png");
    CSurface surface;
    if (surface.Init(w, h, PIXEL_BITS_32, 0)) return std::string();
    surface.Fill(colour);
    std::vector<uint8_t> bytes;
    if (CPng::Save(surface, bytes, 1)) return std::string();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return std::string();
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    return path.string();
}

// Members are destroyed in reverse order: the dialog before the stage, and the stage before the
// window it was made for. files stands before loaders because the initialiser of loaders uses it.
struct CScreen {
    CHeadlessWindow window{kWidth, kHeight};
    std::unique_ptr<CStage> stage;
    CFileFactory files;
    CGraphicLoaders loaders{files};
    std::shared_ptr<CDialog> dialog;

    bool Build(bool widgets) {
        stage = bench::MakeBenchStage(window, true);
        if (bench::AddBackdrop(*stage, "bg", 0xFF304050)) return true;
        stage->Flip();
        // The bare case ends here with false, which means success; it shares the steps above with
        // the widget case, so the backdrop cancels out of the comparison.
        if (!widgets) return false;
        loaders.AddLoader(std::make_shared<CPng>());
        const std::string track = WritePicture("track", 400, 16, 0xFF808080);
        const std::string thumb = WritePicture("thumb", 24, 24, 0xFFE0C080);
        for (int i = 0; i < 10; ++i) {
            auto slider = std::make_shared<CUISlider>(*stage->GetLayerFactory(), *stage->GetSurfaceFactory(), loaders);
            // Two columns of five rows: slider 7 sits at x = 100 + 600 = 700 and y = 60 + 3 * 60 =
            // 240. var_now runs from 0 to 90, inside the range of 0 to 100, so the thumbs stand at
            // different places.
            CUISlider::ParameterMap map{{"x", 100 + (i % 2) * 600},
                                        {"y", 60 + (i / 2) * 60},
                                        {"width", 0},
                                        {"background_path", track},
                                        {"controller_path", thumb},
                                        {"var_min", 0},
                                        {"var_max", 100},
                                        {"var_now", i * 10},
                                        {"onslide", CUISlider::SlideHandler([](int) {})}};
            if (slider->Setup(map)) return true;
            stage->GetWidgets()["s" + std::to_string(i)] = slider;
        }
        SWidgetServices services;
        services.layers = stage->GetLayerFactory();
        services.surfaces = stage->GetSurfaceFactory();
        // The callback holds a plain this pointer and reads stage when it is called, so the screen
        // must not move or lose its stage while the dialog may still ask for text.
        services.makeText = [this] { return stage->CreateTextLayer(); };
        dialog = std::make_shared<CDialog>(services);
        CDialog::SOptions dialogOptions;
        dialogOptions.gameWidth = kWidth;
        dialogOptions.gameHeight = kHeight;
        dialogOptions.title = "Settings";
        dialogOptions.message = "Keep these settings?\nThe game restarts.";
        dialogOptions.withCancel = true;
        if (dialog->Open(dialogOptions, [](int, const std::string&) {})) return true;
        stage->SetOverlay("dialog", dialog);
        return false;
    }
};

void Frame(benchmark::State& state, bool widgets) {
    CScreen screen;
    if (screen.Build(widgets)) {
        state.SkipWithError("the screen cannot be built");
        return;
    }
    // Work that is done once, on the first frames, stays out of the measurement.
    for (int i = 0; i < 2; ++i) screen.stage->Render();
    for (auto _ : state) {
        screen.stage->ProcessInput();
        screen.stage->Render();
    }
    // A rate counter is divided by the measured time: 600 iterations in 2 seconds show as 300 fps.
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    // The stage was handed the same dialog as its overlay, so this gives up only the screen's own
    // share of it.
    screen.dialog.reset();
    screen.stage.reset();
    CDynamicVariables::Destroy();
}

BENCHMARK_CAPTURE(Frame, bare, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Frame, widgets, true)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
    velmora::bench::CRatioReporter reporter(velmora::bench::EMeasure::RealTime);
    return velmora::bench::RunWithRatios(argc, argv, reporter, [](const velmora::bench::CRatioReporter& times) {
        // UseRealTime adds the /real_time suffix, so these names have to change together with the
        // registrations above.
        auto pair = times.Pair("Frame/widgets/real_time", "Frame/bare/real_time");
        if (!pair) return;
        std::printf(
            "\nTen sliders and a dialog against the bare screen (reference = 1.00): %.2f (%.2f ms against "
            "%.2f ms)\n",
            pair->value / pair->reference, pair->value, pair->reference);
    });
}
