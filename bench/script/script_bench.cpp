// Parser throughput on a generated script of more than 10 MB, and Evaluate
// calls per second for a typical condition, each against a memchr scan of
// the same bytes. Prints the ratios at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "base/encoding.h"
#include "script/velmora_parser.h"
#include "script/velmora_variables.h"

namespace {

using namespace velmora;

constexpr size_t kScriptBytes = 10u << 20;
constexpr const char* kCondition = "f.flag==1 && t.count<10 || s.mode=='auto'";

// Text, tags, labels, branches and loops in the proportions of a scenario.
const std::string& Script() {
    static const std::string script = [] {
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
    return script;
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

class CRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) continue;
            for (const char* counter : {"bytes_per_second", "items_per_second"}) {
                auto it = run.counters.find(counter);
                if (it != run.counters.end()) rates_[run.benchmark_name()] = it->second.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatios() const {
        std::printf("\nScript of %.1f MB:\n", Script().size() / 1e6);
        Print("BM_ReferenceMemchrScript", "BM_Parse", 1e-6, "MB/s");
        std::printf("Condition \"%s\":\n", kCondition);
        Print("BM_ReferenceMemchrCondition", "BM_Evaluate", 1.0, "calls/s");
    }

private:
    void Print(const char* reference, const char* name, double scale, const char* unit) const {
        auto ref = rates_.find(reference);
        auto it = rates_.find(name);
        if (ref == rates_.end() || it == rates_.end() || it->second <= 0) return;
        std::printf("  %-28s %14.1f %s (reference)\n", reference, ref->second * scale, unit);
        std::printf("  %-28s %14.1f %s  %8.1fx slower\n", name, it->second * scale, unit, ref->second / it->second);
    }

    std::map<std::string, double> rates_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
