// Parser throughput on generated scripts of 1, 4 and 16 MB, with the heap
// memory the parsed script holds per script byte, and Evaluate calls per
// second for a typical condition. The goals are absolute figures (MB/s,
// bytes held per byte): nothing else does the parser's work to compare with.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include <malloc.h>

#include "base/encoding.h"
#include "common/bench_report.h"
#include "script/velmora_parser.h"
#include "script/velmora_variables.h"

namespace {

using namespace velmora;

constexpr const char* kCondition = "f.flag==1 && t.count<10 || s.mode=='auto'";

// Text, tags, labels, branches and loops in the proportions of a scenario.
std::string MakeScript(size_t bytes) {
    std::string s;
    s.reserve(bytes + 4096);
    char buffer[1024];
    for (int i = 0; s.size() < bytes; ++i) {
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
}

// Bytes held by the parsed script per byte of script, from the heap in use,
// by script size in MB.
std::map<int, double> g_heldPerByte;

size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;  // large blocks are mapped apart
}

double HeldPerByte(const std::string& script) {
    const size_t before = HeapInUse();
    CParsedScript result = ParseScript(script, ENCODING_UTF8, nullptr);
    const size_t after = HeapInUse();
    benchmark::DoNotOptimize(result.blocks.data());
    return after > before ? double(after - before) / double(script.size()) : 0;
}

void BM_Parse(benchmark::State& state) {
    const std::string s = MakeScript(size_t(state.range(0)) << 20);
    for (auto _ : state) {
        CParsedScript result = ParseScript(s, ENCODING_UTF8, nullptr);
        benchmark::DoNotOptimize(result.blocks.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.size()));
    g_heldPerByte[int(state.range(0))] = HeldPerByte(s);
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

BENCHMARK(BM_Parse)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Evaluate);

}  // namespace

int main(int argc, char** argv) {
    velmora::bench::CRatioReporter reporter({"bytes_per_second", "items_per_second"});
    return velmora::bench::RunWithRatios(argc, argv, reporter, [](const velmora::bench::CRatioReporter& rates) {
        std::printf("\n");
        for (int mb : {1, 4, 16}) {
            const auto rate = rates.Find("BM_Parse/" + std::to_string(mb));
            if (!rate) continue;
            const std::string size = std::to_string(mb) + " MB";
            velmora::bench::PrintRow({"parsing a " + size + " script", "", 0, *rate / 1e6, "MB/s", 0, 250, true});
            velmora::bench::PrintRow(
                {"memory held per byte of a " + size + " script", "", 0, g_heldPerByte[mb], "bytes", 0, 4});
        }
        if (const auto calls = rates.Find("BM_Evaluate"))
            std::printf("Condition \"%s\": %.0f calls/s\n", kCondition, *calls);
    });
}
