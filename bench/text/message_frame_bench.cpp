// Frame time of a full message window through the stage: a window picture
// and a page of 400 revealed characters on the message layer, against the
// same picture with the same glyph cells as 400 plain layers on a grid (the
// reference). Software and OpenGL; prints each message window against its
// reference after the table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/encoding.h"
#include "common/bench_report.h"
#include "common/bench_stage.h"
#include "platform/dynamic_variables.h"
#include "stage/stage.h"
#include "text/system_font.h"

namespace velmora {
namespace {

// Builds one of two scenes on a headless window and times how long the stage takes to render it.
// CWindow::Build makes the stage, adds the frame picture both scenes share, then either a text
// page or one layer per glyph; it returns true when a step fails. Frame calls it, renders twice
// untimed, runs the measured loop and takes the scene down in a set order. main then pairs the
// registered cases by label.
constexpr int kW = 1280, kH = 720;
constexpr int kChars = 400, kSize = 24;
constexpr int kLeft = 60, kTop = 300, kTextWidth = 1160;

// The piece is 20 characters long, so 400 / 20 = 20 copies give exactly kChars. A piece of another
// length fails the count check in Build.
std::string PageText() {
    static const std::string kPiece = "春の夜、町の灯りがひとつ消えていく。風が";
    std::string text;
    for (int i = 0; i < kChars / 20; ++i) text += kPiece;
    return text;
}

struct CWindow {
    CHeadlessWindow window{kW, kH};
    std::unique_ptr<CStage> stage;
    // Keeps the reference's glyph cells alive.
    std::shared_ptr<CFontRenderer> fonts;

    bool Build(bool software, bool message) {
        stage = bench::MakeBenchStage(window, software);
        // The stage can come up with another renderer than the one asked for; measuring it would
        // file its times under the wrong label.
        if (stage->IsSoftware() != software) return true;

        auto frame = stage->GetSurfaceFactory()->CreateSurface();
        // 1240 x 420 pixels, placed at (20, 280): a margin of 20 at the left, right and bottom,
        // and a top edge 20 above the text.
        if (frame->Init(kW - 40, kH - kTop, PIXEL_BITS_32, 0)) return true;
        frame->Lock();
        frame->Fill(0xC0203050);
        frame->Update();
        frame->Unlock();
        auto frameLayer = stage->GetLayerFactory()->CreateLayer();
        frameLayer->SetSurface(frame);
        auto frameNode = std::make_shared<CVelmoraLayer>(stage->GetSurfaceManager(), frameLayer);
        frameNode->SetX(20);
        frameNode->SetY(kTop - 20);
        stage->GetRootLayer()->SetChild("0frame", frameNode);

        if (message) {
            CTextLayer* layer = stage->CurrentMessageLayer();
            if (!layer) {
                std::fprintf(stderr, "message_frame_bench: no message layer\n");
                return true;
            }
            // The stage makes its layers for the game's encoding, Shift_JIS
            // unless told; the page here is UTF-8.
            layer->SetEncoding(ENCODING_UTF8);
            CFontProperty p(ENCODING_UTF8);
            p.face = p.rubyFace = "IPAGothic";
            p.size = kSize;
            p.rubySize = 0;
            p.left = kLeft;
            p.top = kTop;
            p.width = kTextWidth;
            p.height = kH - kTop;
            layer->SetFontProperty(p);
            // AddText reports how many characters it took. A shorter page against the full grid
            // would make the ratio look too good, so it counts as a failure.
            if (const int made = layer->AddText(PageText()); made != kChars) {
                std::fprintf(stderr, "message_frame_bench: the page holds %d of %d characters\n", made, kChars);
                return true;
            }
            layer->Show({}, false);
            layer->FinishShow();
        } else {
            fonts = std::make_shared<CFontRenderer>(
                std::vector<std::shared_ptr<CFont>>{std::make_shared<CSystemFont>()}, *stage->GetSurfaceFactory());
            if (ApplyFontProperty(*fonts, "IPAGothic", kSize, 0)) return true;
            const auto chars = SplitChars(PageText(), ENCODING_UTF8);
            const int perLine = kTextWidth / kSize;
            for (int i = 0; i < int(chars.size()); ++i) {
                const auto cell = fonts->GetGlyph(fonts->GetCharCode(chars[i]), 0xFFFFFF, 0, 0);
                // An empty cell gets no layer, but i still moves on, so its place in the grid
                // stays free.
                if (cell.IsEmpty()) continue;
                auto glyph = stage->GetLayerFactory()->CreateLayer();
                glyph->SetSurface(cell.GetSurface());
                glyph->SetClip(cell.GetRect());
                auto node = std::make_shared<CVelmoraLayer>(stage->GetSurfaceManager(), glyph);
                node->SetX(kLeft + kSize * (i % perLine));
                node->SetY(kTop + kSize * (i / perLine));
                char name[16];
                std::snprintf(name, sizeof name, "g%03d", i);
                stage->GetRootLayer()->SetChild(name, node);
            }
        }
        stage->Flip();
        return false;
    }
};

void Frame(benchmark::State& state, bool software, bool message) {
    CWindow scene;
    if (scene.Build(software, message)) {
        state.SkipWithError(software ? "no window to draw" : "OpenGL renderer unavailable");
        return;
    }
    auto gl = std::dynamic_pointer_cast<CGlRenderer>(scene.stage->GetRenderer()->GetActiveRenderer());
    // Layout, textures and caches are made by the first frames.
    for (int i = 0; i < 2; ++i) scene.stage->Render();
    // OpenGL calls may return before the hardware has drawn. Waiting here keeps the warm-up out of
    // the first timed frame, and waiting in the loop charges each frame with its own drawing. On
    // the software stage gl is null.
    if (gl) gl->Finish();
    for (auto _ : state) {
        scene.stage->Render();
        if (gl) gl->Finish();
    }
    // The stage goes first, while fonts still holds the glyph cells its layers show; the dynamic
    // variables go after both.
    scene.stage.reset();
    scene.fonts.reset();
    CDynamicVariables::Destroy();
}

BENCHMARK_CAPTURE(Frame, soft_plain, true, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Frame, soft_message, true, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Frame, gl_plain, false, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Frame, gl_message, false, true)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
    velmora::bench::CRatioReporter reporter(velmora::bench::EMeasure::RealTime);
    return velmora::bench::RunWithRatios(argc, argv, reporter, [](const velmora::bench::CRatioReporter& times) {
        // The names carry the /real_time suffix; match the case label alone.
        auto find = [&times](const std::string& label) {
            // A full name reads Frame/soft_message/real_time. A case that did not run, for example
            // because of a filter, yields 0.0, and the loop below leaves out its row instead of
            // dividing by it.
            for (const auto& [name, time] : times.Values())
                if (name.find("/" + label + "/") != std::string::npos) return time;
            return 0.0;
        };
        std::printf("\nA message window of %d characters against the same glyphs as plain layers:\n", velmora::kChars);
        for (const char* kind : {"soft", "gl"}) {
            const double plain = find(std::string(kind) + "_plain"), message = find(std::string(kind) + "_message");
            if (plain > 0 && message > 0)
                std::printf("  %-4s message %8.3f ms  plain %8.3f ms  ratio %.2f\n", kind, message, plain,
                            message / plain);
        }
    });
}
