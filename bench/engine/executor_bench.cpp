// Executor throughput: a long run of var assignments and if blocks executed
// by the engine in one frame under command skip, against the same tags
// handed straight to their handler (the evaluator and the var tag alone), so
// the ratio is the executor's own cost. Prints tags per second and the ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "common/bench_game_dir.h"
#include "common/bench_report.h"
#include "engine/velmora.h"
#include "script/var_tag.h"
#include "script/velmora_parser.h"
#include "script/velmora_variables.h"

namespace {

using namespace velmora;

constexpr int kGroups = 2000;

std::string MakeScript() {
    std::string text = "[skip unread=1]\n[exec command=skip]\n*top\n";
    for (int i = 0; i < kGroups; ++i) {
        text += "[var name=a data=$a+1]\n";
        text += "[if estimate=$a%2==0]\n[var name=b data=$b+" + std::to_string(i % 7) + "]\n[/if]\n";
    }
    return text + "[stop]\n";
}

class CDirectHost : public IVarTagHost {
public:
    CVelmoraVariables& Variables() override { return variables; }
    int Random() override { return 0; }
    std::string ScriptName() const override { return "main.iet"; }
    int Encoding() const override { return 2; }
    CVelmoraVariables variables;
};

void BM_ReferenceHandlersOnly(benchmark::State& state) {
    CParsedScript parsed = ParseScript(MakeScript(), 2, nullptr);
    CDirectHost host;
    host.variables.AddQuote('\'');
    int64_t tags = 0;
    for (auto _ : state) {
        for (const CScriptBlock& source : parsed.blocks) {
            if (source.name != "var" && source.name != "if") continue;
            CScriptBlock block = source;
            ExpandDollarParameters(host.variables, block);
            if (block.name == "var") VarTag(host, block);
            ++tags;
        }
    }
    state.SetItemsProcessed(tags);
}

void BM_Executor(benchmark::State& state) {
    bench::CBenchGameDir game("velmora_executor_bench", MakeScript());
    CVelmora engine(nullptr);
    if (engine.Init()) {
        state.SkipWithError("boot script not loaded");
        return;
    }
    uint32_t now = 16;
    engine.Update(now);  // runs to the first [stop]
    const size_t blocks = engine.FindScript("main.iet")->blocks.size() - 3;
    int64_t tags = 0;
    for (auto _ : state) {
        if (engine.Jump("", "top")) state.SkipWithError("no label top");
        engine.Update(now += 16);
        tags += static_cast<int64_t>(blocks);
    }
    if (engine.Variables().GetInt("s.status.commandskip") != 1) state.SkipWithError("command skip was not on");
    state.SetItemsProcessed(tags);
}

BENCHMARK(BM_ReferenceHandlersOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Executor)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    velmora::bench::CRatioReporter reporter({"items_per_second"});
    return velmora::bench::RunWithRatios(argc, argv, reporter, [](const velmora::bench::CRatioReporter& rates) {
        const auto pair = rates.Pair("BM_Executor", "BM_ReferenceHandlersOnly");
        if (!pair) return;
        std::printf("\nexecutor: %.2f M tags/s; handlers alone: %.2f M tags/s; executor cost %.2fx\n",
                    pair->value / 1e6, pair->reference / 1e6, pair->reference / pair->value);
    });
}
