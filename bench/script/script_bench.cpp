// Parser throughput on a generated script of more than 10 MB, and Evaluate
// calls per second for a typical condition, each against a memchr scan of
// the same bytes. Prints the ratios at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/encoding.h"
#include "common/bench_report.h"
#include "script/velmora_parser.h"
#include "script/velmora_variables.h"

namespace {

using namespace velmora;

constexpr size_t kScriptBytes = 10u << 20;
constexpr const char* kCondition = "f.flag==1 && t.count<10 || s.mode=='auto'";

// Text, tags, labels, branches and loops in the proportions of a scenario.
const std::string& Script() {
    static const std::string kScript = [] {
        std::string s;
        s.reserve(kScriptBytes + 4096);
        char buffer[1024];
        for (int i = 0; s.size() < kScriptBytes; ++i) {
            std::snprintf(buffer, sizeof buffer,
                          "*scene%d\n"
                          "[lyc id=\"bg\" file=bg%03d.png left=0 top=0]\n"
                          "[if exp=\"f.route==%d\"]\n"
                          "「こんにちは、今日はいい天気ですね。」[r]\n"
                          "\\Second line of narration with some more words in it.@\n"
                          "[elseif exp=\"f.route>3\"]\n"
                          "別の道を選んだ。; a comment\n"
                          "[else]\n"
                          "[var name=f.count data=0]\n"
                          "[loop exp=\"f.count<3\"]\n"
                          "[var name=f.count data=\"$f.count+1\"]\n"
                          "[/loop]\n"
                          "[/if]\n"
                          "/* block\ncomment */\n"
                          "[splay file=bgm%02d loop=1]@\n\n",
                          i, i % 1000, i % 7, i % 50);
            s += buffer;
        }
        return s;
    }();
    return kScript;
}

void BM_ReferenceMemchrScript(benchmark::State& state) {
    const std::string& s = Script();
    for (auto _ : state) {
        size_t lines = 0;
        for (const char* p = s.data(); (p = static_cast<const char*>(std::memchr(p, '\n', s.data() + s.size() - p)));
             ++p)
            ++lines;
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.size()));
}

void BM_Parse(benchmark::State& state) {
    const std::string& s = Script();
    for (auto _ : state) {
        CParsedScript result = ParseScript(s, ENCODING_UTF8, nullptr);
        benchmark::DoNotOptimize(result.blocks.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.size()));
}

void BM_ReferenceMemchrCondition(benchmark::State& state) {
    const std::string condition = kCondition;
    for (auto _ : state) {
        const void* p = std::memchr(condition.data(), '\'', condition.size());
        benchmark::DoNotOptimize(p);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_Evaluate(benchmark::State& state) {
    CVelmoraVariables vars;
    vars.AddQuote('\'');
    vars.SetInt("f.flag", 1);
    vars.SetInt("t.count", 12);
    vars.SetString("s.mode", "auto");
    for (int i = 0; i < 500; ++i) vars.SetInt("f.other" + std::to_string(i), i);
    for (auto _ : state) {
        std::string result = vars.Evaluate(kCondition);
        benchmark::DoNotOptimize(result.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

BENCHMARK(BM_ReferenceMemchrScript)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceMemchrCondition);
BENCHMARK(BM_Evaluate);

void PrintRates(const bench::CRatioReporter& rates, const char* reference, const char* name, double scale,
                const char* unit) {
    const auto pair = rates.Pair(name, reference);
    if (!pair) return;
    std::printf("  %-28s %14.1f %s (reference)\n", reference, pair->reference * scale, unit);
    std::printf("  %-28s %14.1f %s  %8.1fx slower\n", name, pair->value * scale, unit, pair->reference / pair->value);
}

}  // namespace

int main(int argc, char** argv) {
    velmora::bench::CRatioReporter reporter({"bytes_per_second", "items_per_second"});
    return velmora::bench::RunWithRatios(argc, argv, reporter, [](const velmora::bench::CRatioReporter& rates) {
        std::printf("\nScript of %.1f MB:\n", Script().size() / 1e6);
        PrintRates(rates, "BM_ReferenceMemchrScript", "BM_Parse", 1e-6, "MB/s");
        std::printf("Condition \"%s\":\n", kCondition);
        PrintRates(rates, "BM_ReferenceMemchrCondition", "BM_Evaluate", 1.0, "calls/s");
    });
}
