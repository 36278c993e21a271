// Layout of a 400-character Japanese page with ruby on every twentieth
// character: blocks, lines, kinsoku and placement, against the reference of
// fetching the same glyph cells from the cache alone. Prints the time per
// page and the ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/encoding.h"
#include "common/bench_report.h"
#include "layer/layer.h"
#include "text/system_font.h"
#include "text/text_layer.h"

namespace velmora {
namespace {

constexpr int kChars = 400;

// Nineteen characters of kana, kanji and punctuation; each piece is followed
// by one kanji with ruby.
const std::string& Piece() {
    static const std::string kPiece = "春の夜、町の灯りがひとつ消えていく。「";
    return kPiece;
}

struct CSetup {
    CSurfaceFactory surfaces;
    CLayerFactory layers{nullptr};
    std::shared_ptr<CFontRenderer> fonts =
        std::make_shared<CFontRenderer>(std::vector<std::shared_ptr<CFont>>{std::make_shared<CSystemFont>()}, surfaces);
    CTextLayer layer{fonts, &layers, &surfaces};
    CSetup() {
        layer.SetEncoding(ENCODING_UTF8);
        CFontProperty p(ENCODING_UTF8);
        p.face = p.rubyFace = "IPAGothic";
        p.size = 24;
        p.rubySize = 12;
        p.width = 720;
        p.height = 1 << 20;
        layer.SetFontProperty(p);
    }
    void Page() {
        layer.ClearPage();
        for (int i = 0; i < kChars / 20; ++i) {
            (void)layer.AddText(Piece());
            (void)layer.AddChar("灯", "ひ");
        }
        layer.Layout();
    }
};

void BM_GlyphCellsAlone(benchmark::State& state) {
    CSetup setup;
    setup.Page();
    std::vector<int> codes;
    for (const std::string& c : SplitChars(Piece(), ENCODING_UTF8)) codes.push_back(setup.fonts->GetCharCode(c));
    (void)ApplyFontProperty(*setup.fonts, "IPAGothic", 24, 0);
    for (auto _ : state)
        for (int i = 0; i < kChars / 20; ++i)
            for (int code : codes) benchmark::DoNotOptimize(setup.fonts->GetGlyph(code, 0xFFFFFF, 0, 0));
}

void BM_LayoutPage(benchmark::State& state) {
    CSetup setup;
    setup.Page();
    for (auto _ : state) setup.Page();
}

BENCHMARK(BM_GlyphCellsAlone)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayoutPage)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
    velmora::bench::CRatioReporter reporter(velmora::bench::EMeasure::CpuTime);
    return velmora::bench::RunWithRatios(argc, argv, reporter, [](const velmora::bench::CRatioReporter& times) {
        const auto pair = times.Pair("BM_LayoutPage", "BM_GlyphCellsAlone");
        if (!pair) return;
        std::printf("\nA page of %d characters with ruby: %.0f us per layout, %.2fx the glyph lookups alone\n",
                    velmora::kChars, pair->value, pair->value / pair->reference);
    });
}
