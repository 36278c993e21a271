// The Lua bridge's own cost. calllua round trips (CLua::CallFunction of an
// empty Lua function, with and without a parameter table) against a bare
// lua_pcall of the same function on a plain state; and engine frames with an
// empty onEnterFrame handler against the same frames without one. Prints
// calls per second, the bridge's factor and the handler's cost per frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include <lua.hpp>

#include "common/bench_engine.h"
#include "common/bench_report.h"
#include "engine/velmora.h"
#include "lua/lua_bridge.h"

namespace {

using namespace velmora;

// Times a call through CLua against a plain lua_pcall, and an engine frame with a registered
// handler against one without. The call benchmarks run the same empty function, on a CLua given
// this host of empty answers or on a raw state. The frame benchmarks boot an engine from a
// generated script and run frames while that script sits in a long wait. Each benchmark reports
// items per second, which main looks up by name and turns into factors and nanoseconds.
class CNullHost : public ILuaHost {
public:
    std::string Where(const CScriptBlock&) const override { return {}; }
    std::string ToUtf8(std::string_view text) const override { return std::string(text); }
    void ExecuteBlock(const CScriptBlock&) override {}
    void EnqueueBlock(CScriptBlock) override {}
    std::string Evaluate(const std::string&) override { return {}; }
    int Random() override { return 0; }
    int GetStatus() const override { return 0; }
    void SetStatusQuietly(int) override {}
    std::vector<SStackEntry> ScriptStack() const override { return {}; }
    void SetCurrentScript(const std::string&) override {}
    void SetCurrentPosition(int) override {}
    const CScriptBlock* FindBlock(const std::string&, int) const override { return nullptr; }
    void SetEventHandler(const std::string&, const std::string&) override {}
    CInput& Input() override { return m_input; }

private:
    CInput m_input;
};

// The empty body leaves the call itself as the measured work. The bare reference passes no
// arguments, and Lua then fills self and p with nil.
constexpr const char* kFunction = "function f(self, p) end";

void BM_BarePcall(benchmark::State& state) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    if (luaL_dostring(L, kFunction) != 0) state.SkipWithError("chunk failed");
    for (auto _ : state) {
        // The lookup by name is inside the loop and so part of the reference. lua_pcall pops the
        // function and is asked for no results, so the stack is level again for the next
        // iteration.
        lua_getglobal(L, "f");
        if (lua_pcall(L, 0, 0, 0) != 0) state.SkipWithError("call failed");
    }
    // Produces the items_per_second counter that main's reporter asks for.
    state.SetItemsProcessed(state.iterations());
    lua_close(L);
}

void CallLua(benchmark::State& state, const CTagParams& parameters) {
    CNullHost host;
    CLua lua(host);
    if (lua.RunChunk(kFunction)) state.SkipWithError("chunk failed");
    for (auto _ : state)
        if (lua.CallFunction("f", parameters)) state.SkipWithError("call failed");
    state.SetItemsProcessed(state.iterations());
}

void BM_CallLua(benchmark::State& state) { CallLua(state, {}); }
// As calllua passes them: the function's name and one more parameter.
void BM_CallLuaWithParameters(benchmark::State& state) { CallLua(state, {{"function", "f"}, {"x", "1"}}); }

void Frames(benchmark::State& state, bool withHandler) {
    std::string script = "[lua]\nfunction tick() end\n";
    script += "function setup(self) self:setEventHandler{onEnterFrame='tick'} end\n[/lua]\n";
    // Both variants define the same two functions; this line alone makes setup run and register
    // the handler.
    if (withHandler) script += "[calllua function=setup]\n";
    script += "[wait time=2000000000]\n";
    bench::CBenchEngine game("velmora_lua_bench", script);
    if (game.Failed()) {
        state.SkipWithError("boot script not loaded");
        return;
    }
    for (auto _ : state) game.Frame();
    // True means failure in both directions: a handler was wanted but the entry is empty (true ==
    // true), or none was wanted and one is there (false == false).
    if (game.Engine().LuaHandlers()["onEnterFrame"].empty() == withHandler)
        state.SkipWithError("handler not as expected");
    state.SetItemsProcessed(state.iterations());
}

void BM_FrameWithoutHandler(benchmark::State& state) { Frames(state, false); }
void BM_FrameWithEmptyEnterFrame(benchmark::State& state) { Frames(state, true); }

BENCHMARK(BM_BarePcall);
BENCHMARK(BM_CallLua);
BENCHMARK(BM_CallLuaWithParameters);
BENCHMARK(BM_FrameWithoutHandler);
BENCHMARK(BM_FrameWithEmptyEnterFrame);

}  // namespace

int main(int argc, char** argv) {
    velmora::bench::CRatioReporter reporter({"items_per_second"});
    return velmora::bench::RunWithRatios(argc, argv, reporter, [](const velmora::bench::CRatioReporter& rates) {
        // Both values are rates, so the cost factor is reference over value: 10 M calls/s bare
        // against 4 M through the bridge gives 2.50x.
        if (const auto calls = rates.Pair("BM_CallLua", "BM_BarePcall"))
            std::printf("\ncalllua: %.2f M calls/s; bare lua_pcall: %.2f M calls/s; bridge cost %.2fx\n",
                        calls->value / 1e6, calls->reference / 1e6, calls->reference / calls->value);
        if (const auto table = rates.Pair("BM_CallLuaWithParameters", "BM_BarePcall"))
            std::printf("calllua with a parameter table: %.2f M calls/s; cost %.2fx\n", table->value / 1e6,
                        table->reference / table->value);
        // 1e9 over a rate is nanoseconds per frame: 400,000 frames/s is 2,500 ns and 500,000 is
        // 2,000 ns, so the handler costs 500 ns.
        if (const auto frames = rates.Pair("BM_FrameWithEmptyEnterFrame", "BM_FrameWithoutHandler"))
            std::printf("empty onEnterFrame: %.0f ns per frame (%.0f ns against %.0f ns)\n",
                        1e9 / frames->value - 1e9 / frames->reference, 1e9 / frames->value, 1e9 / frames->reference);
    });
}
