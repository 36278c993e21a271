// The backlog's scroll view over 100 pages of 400 characters, drawn in
// software: the first frame after it is shown (only the pages in view are
// built) against the first frame of one page of 400 characters printed on a
// message layer (the reference), and the frame time while it scrolls against
// the same view standing still (the reference). Prints both ratios after the
// table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "base/encoding.h"
#include "common/bench_report.h"
#include "common/bench_stage.h"
#include "platform/dynamic_variables.h"
#include "stage/stage.h"
#include "text/backlog.h"

namespace velmora {
namespace {

constexpr int kW = 1280, kH = 720;
constexpr int kChars = 400, kSize = 24, kPages = 100;
constexpr int kPageHeight = 240;

std::string PageText() {
    static const std::string kPiece = "春の夜、町の灯りがひとつ消えていく。風が";
    std::string text;
    for (int i = 0; i < kChars / 20; ++i) text += kPiece;
    return text;
}

CFontProperty PageProperty() {
    CFontProperty p(ENCODING_UTF8);
    p.face = p.rubyFace = "IPAGothic";
    p.size = kSize;
    p.rubySize = 0;
    p.left = 60;
    p.top = 0;
    p.width = 1160;
    p.height = kPageHeight;
    return p;
}

class CBenchHost : public IBacklogHost {
public:
    void PlayVoice(const CScriptBlock&) override {}
    int ScreenWidth() const override { return stage ? stage->ScreenWidth() : kW; }
    int ScreenHeight() const override { return stage ? stage->ScreenHeight() : kH; }
    std::shared_ptr<CTextLayer> TemplateLayer() override { return model; }

    CStage* stage = nullptr;
    std::shared_ptr<CTextLayer> model;
};

struct CScene {
    CHeadlessWindow window{kW, kH};
    std::unique_ptr<CStage> stage;
    CBenchHost host;
    std::shared_ptr<CBackLog> backlog;

    // A backdrop; with backlog the scroll view bound over it, else the
    // message layer alone.
    bool Build(bool withBacklog) {
        stage = bench::MakeBenchStage(window, true);
        host.stage = stage.get();
        if (bench::AddBackdrop(*stage, "0bg", 0xFF203040)) return true;
        if (CTextLayer* message = stage->CurrentMessageLayer()) {
            message->SetEncoding(ENCODING_UTF8);
            message->SetFontProperty(PageProperty());
        }
        if (withBacklog) {
            host.model = stage->CreateTextLayer();
            host.model->SetEncoding(ENCODING_UTF8);
            host.model->SetFontProperty(PageProperty());
            backlog = std::make_shared<CBackLog>(host);
            CScriptBlock print("print");
            print.params.Set("data", PageText());
            for (int i = 0; i < kPages; ++i) backlog->AddPage(*host.model, {}, {print}, false, "");
            backlog->SetMarginMiddle(8);
            stage->SetRootChild("log", backlog);
        }
        stage->Flip();
        return false;
    }
    void Frame() {
        stage->ProcessInput();
        stage->Render();
    }
    void Release() {
        backlog.reset();
        host.model.reset();
        stage.reset();
        CDynamicVariables::Destroy();
    }
};

// The first frame of a page printed on the message layer.
void PrintPage(benchmark::State& state) {
    CScene scene;
    if (scene.Build(false)) {
        state.SkipWithError("no screen");
        return;
    }
    CTextLayer* layer = scene.stage->CurrentMessageLayer();
    const std::string text = PageText();
    for (auto _ : state) {
        layer->ClearPage();
        layer->AddText(text);
        layer->Show({}, false);
        layer->FinishShow();
        scene.Frame();
    }
    scene.Release();
}

// The first frame of the scroll view: pages in view built again.
void OpenScrollView(benchmark::State& state) {
    CScene scene;
    if (scene.Build(true)) {
        state.SkipWithError("no screen");
        return;
    }
    scene.Frame();
    if (scene.backlog->GetDisplayedMin() < 0) {
        state.SkipWithError("the scroll view built nothing");
        return;
    }
    for (auto _ : state) {
        scene.backlog->Close();
        scene.Frame();
    }
    scene.Release();
}

// Frames of the scroll view, moving by step pixels a frame from the newest
// page to the oldest and back (step 0: standing still).
void Scroll(benchmark::State& state, int step) {
    CScene scene;
    if (scene.Build(true)) {
        state.SkipWithError("no screen");
        return;
    }
    scene.Frame();
    int direction = 1;
    for (auto _ : state) {
        const int y = scene.backlog->GetY() + direction * step;
        if (y >= 0 || y <= scene.backlog->GetScrollMax()) direction = -direction;
        scene.backlog->SetY(y);
        scene.Frame();
    }
    scene.Release();
}

BENCHMARK(PrintPage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(OpenScrollView)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Scroll, still, 0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Scroll, moving, 24)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
    velmora::bench::CRatioReporter reporter(velmora::bench::EMeasure::RealTime);
    return velmora::bench::RunWithRatios(argc, argv, reporter, [](const velmora::bench::CRatioReporter& times) {
        if (auto open = times.Pair("OpenScrollView/real_time", "PrintPage/real_time"))
            std::printf(
                "\nScroll view over %d pages, first frame, against printing one page (reference = 1.00): "
                "%.2f (%.2f ms against %.2f ms)\n",
                velmora::kPages, open->value / open->reference, open->value, open->reference);
        if (auto scroll = times.Pair("Scroll/moving/real_time", "Scroll/still/real_time"))
            std::printf(
                "Scrolling frame against the view standing still (reference = 1.00): %.2f (%.2f ms against "
                "%.2f ms)\n",
                scroll->value / scroll->reference, scroll->value, scroll->reference);
    });
}
