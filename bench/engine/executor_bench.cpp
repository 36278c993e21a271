// Executor throughput: a long run of var assignments and if blocks executed
// by the engine in one frame under command skip, against the same tags
// handed straight to their handler (the evaluator and the var tag alone), so
// the ratio is the executor's own cost. And a counting loop of the engine,
// [var name=x data=$x+1] inside [loop], against the same loop in Lua 5.1
// with a global x, run in this process. Prints tags per second and ratios.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include <lua.hpp>

#include "common/bench_engine.h"
#include "common/bench_report.h"
#include "engine/velmora.h"
#include "script/var_tag.h"
#include "script/velmora_parser.h"
#include "script/velmora_variables.h"

namespace {

using namespace velmora;

constexpr int kGroups = 2000;
constexpr int kPasses = 10000;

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
    bench::CBenchEngine game("velmora_executor_bench", MakeScript());  // runs to the first [stop]
    if (game.Failed()) {
        state.SkipWithError("boot script not loaded");
        return;
    }
    CVelmora& engine = game.Engine();
    // Each group runs its var and its if; the var inside runs every other time.
    const int64_t perRun = 2 * kGroups + kGroups / 2;
    int64_t tags = 0;
    for (auto _ : state) {
        if (engine.Jump("", "top")) state.SkipWithError("no label top");
        game.Frame();
        tags += perRun;
    }
    if (engine.Variables().GetInt("s.status.commandskip") != 1) state.SkipWithError("command skip was not on");
    state.SetItemsProcessed(tags);
}

// One pass of the loop runs three blocks: the loop's test, the var and the
// jump back.
void BM_Loop(benchmark::State& state) {
    bench::CBenchEngine game("velmora_loop_bench",
                             "[skip unread=1]\n[exec command=skip]\n*top\n[var name=x data=0]\n[loop estimate=$x<" +
                                 std::to_string(kPasses) + "]\n[var name=x data=$x+1]\n[/loop]\n[stop]\n");
    if (game.Failed()) {
        state.SkipWithError("boot script not loaded");
        return;
    }
    CVelmora& engine = game.Engine();
    for (auto _ : state) {
        if (engine.Jump("", "top")) state.SkipWithError("no label top");
        game.Frame();
    }
    // A frame cut short by the time budget would leave the loop unfinished.
    if (engine.Variables().GetInt("x") != kPasses) state.SkipWithError("the loop did not finish in one frame");
    state.SetItemsProcessed(int64_t(state.iterations()) * kPasses);
}

void BM_LuaLoop(benchmark::State& state) {
    lua_State* lua = luaL_newstate();
    const std::string chunk = "x = 0 while x < " + std::to_string(kPasses) + " do x = x + 1 end";
    if (luaL_loadstring(lua, chunk.c_str()) != 0) {
        state.SkipWithError("Lua chunk does not load");
        lua_close(lua);
        return;
    }
    for (auto _ : state) {
        lua_pushvalue(lua, -1);
        if (lua_pcall(lua, 0, 0, 0) != 0) state.SkipWithError("Lua chunk failed");
    }
    lua_getglobal(lua, "x");
    if (lua_tointeger(lua, -1) != kPasses) state.SkipWithError("the Lua loop did not count");
    lua_close(lua);
    state.SetItemsProcessed(int64_t(state.iterations()) * kPasses);
}

BENCHMARK(BM_ReferenceHandlersOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Executor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Loop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaLoop)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    velmora::bench::CRatioReporter reporter({"items_per_second"});
    return velmora::bench::RunWithRatios(argc, argv, reporter, [](const velmora::bench::CRatioReporter& rates) {
        if (const auto pair = rates.Pair("BM_Executor", "BM_ReferenceHandlersOnly"))
            std::printf("\nexecutor: %.2f M tags/s; handlers alone: %.2f M tags/s; executor cost %.2fx\n",
                        pair->value / 1e6, pair->reference / 1e6, pair->reference / pair->value);
        if (const auto pair = rates.Pair("BM_Loop", "BM_LuaLoop")) {
            std::printf("loop: %.0f ns per pass; Lua 5.1: %.1f ns per pass\n", 1e9 / pair->value,
                        1e9 / pair->reference);
            velmora::bench::PrintRow({"[var name=x data=$x+1] in [loop], one pass", "Lua 5.1 x = x + 1, global x",
                                      1e9 / pair->reference, 1e9 / pair->value, "ns", 5});
        }
    });
}
