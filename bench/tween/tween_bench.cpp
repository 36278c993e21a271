// Cost of one frame of 200 running tweens through the registry, against the
// plain loop that interpolates 200 ints linearly. Prints the ratio at the end.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <string>

#include "common/bench_report.h"
#include "layer/tween/easing.h"
#include "layer/tween/int_tween.h"
#include "layer/tween/tween_registry.h"

namespace {

using namespace velmora;

// Times how long it takes to bring 200 ints to their values for the next frame, once with inline
// arithmetic and once through CTweenRegistry. Both ways use the same start and end values, time
// step and duration, so the difference is the cost of the registry, its tweens and their curves.
// main divides each registry time by that of the plain loop.
constexpr int kTweens = 200;
constexpr unsigned kFrame = 16;
// Long enough that no tween ends while measured.
constexpr int kDuration = 1 << 30;

struct SValues {
    std::array<int, kTweens> v{};
};

void BM_ReferenceLinear(benchmark::State& state) {
    SValues values;
    std::array<int, kTweens> from{};
    std::array<int, kTweens> to{};
    for (int i = 0; i < kTweens; ++i) {
        from[i] = i;
        to[i] = 1000 + i * 7;
    }
    unsigned now = 0;
    for (auto _ : state) {
        now += kFrame;
        for (int i = 0; i < kTweens; ++i) {
            const double t = static_cast<double>(now) / kDuration;
            values.v[i] = static_cast<int>(from[i] + (to[i] - from[i]) * t);
        }
        // Makes the compiler store all 200 results on each pass, though nothing reads them
        // afterwards.
        benchmark::DoNotOptimize(values.v.data());
        benchmark::ClobberMemory();
    }
}

// ease < 0: every tween takes a different curve in turn.
void RunRegistry(benchmark::State& state, int ease) {
    SValues values;
    CTweenRegistry registry;
    for (int i = 0; i < kTweens; ++i) {
        // The setter keeps a raw pointer into values, which is declared before the registry and so
        // outlives the tweens in it.
        int* slot = &values.v[i];
        auto tween = std::make_unique<CIntTween>([slot](int v) { *slot = v; }, i, 1000 + i * 7, kDuration, 0);
        // With ease below 0, i % 31 deals out curves 0 to 30: 200 = 6 * 31 + 14, so curves 0 to 13
        // get seven tweens and the others six.
        tween->SetEase(ease < 0 ? i % 31 : ease);
        registry.RegisterTween(std::move(tween));
    }
    unsigned now = 0;
    // The call for time 0 stays outside the measurement; the timed calls go on from 16.
    registry.AdvanceTweens(now);
    for (auto _ : state) {
        registry.AdvanceTweens(now += kFrame);
        benchmark::DoNotOptimize(values.v.data());
        benchmark::ClobberMemory();
    }
}

void BM_RegistryLinear(benchmark::State& state) { RunRegistry(state, EASE_LINEAR); }
void BM_RegistryAllCurves(benchmark::State& state) { RunRegistry(state, -1); }

BENCHMARK(BM_ReferenceLinear);
BENCHMARK(BM_RegistryLinear);
BENCHMARK(BM_RegistryAllCurves);

}  // namespace

int main(int argc, char** argv) {
    velmora::bench::CRatioReporter reporter(velmora::bench::EMeasure::CpuTime);
    return velmora::bench::RunWithRatios(argc, argv, reporter, [](const velmora::bench::CRatioReporter& times) {
        const char* reference = "BM_ReferenceLinear";
        const auto ref = times.Find(reference);
        // Without a positive reference time there is nothing to divide by, so no table is printed.
        if (!ref || *ref <= 0) return;
        std::printf("\n%d tweens per frame, CPU time per frame against the plain linear loop:\n", kTweens);
        for (const auto& [name, time] : times.Values()) {
            if (name == reference) continue;
            std::printf("  %-24s %8.2fx  (%.0f ns per frame, %.1f ns per tween)\n", name.c_str(), time / *ref, time,
                        time / kTweens);
        }
    });
}
