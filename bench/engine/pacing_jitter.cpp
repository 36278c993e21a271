// Frame pacing of a real window: 600 frames through CFps with a window
// cleared and presented each frame, reporting the mean frame period and the
// 99th percentile deviation from 16.67 ms. Works without a display with
// SDL_VIDEODRIVER=offscreen.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "app/fps.h"
#include "common/bench_report.h"
#include "platform/clock.h"
#include "platform/sdl_window.h"

int main() {
    using namespace velmora;
    if (platform::CSdlWindow::InitVideo()) {
        std::fprintf(stderr, "no video driver\n");
        return 1;
    }
    platform::CSdlWindow window;
    if (window.Create("pacing", platform::CSdlWindow::kCentred, platform::CSdlWindow::kCentred, 800, 600, {})) {
        std::fprintf(stderr, "no window\n");
        return 1;
    }
    CSystemFpsClock clock;
    CFps fps(clock, 60);
    constexpr int kFrames = 600;
    std::vector<double> periods;
    periods.reserve(kFrames);
    uint64_t last = 0;
    for (int i = 0; i <= kFrames; ++i) {
        platform::SWindowEvent e;
        while (window.PollEvent(e)) {}
        fps.Wait();
        uint64_t now = platform::TimeUnits();
        if (i > 0) periods.push_back(static_cast<double>(now - last) / 1024.0);
        last = now;
        if (!fps.IsSkipDraw()) window.Clear();
    }
    double mean = 0;
    for (double p : periods) mean += p;
    mean /= static_cast<double>(periods.size());
    std::vector<double> deviation;
    for (double p : periods) deviation.push_back(std::fabs(p - 1000.0 / 60.0));
    std::sort(deviation.begin(), deviation.end());
    double p99 = deviation[static_cast<size_t>(0.99 * static_cast<double>(deviation.size() - 1))];
    std::printf("frames %zu  mean period %.3f ms (target 16.667)  p99 |deviation| %.3f ms  max %.3f ms\n",
                periods.size(), mean, p99, deviation.back());
    bench::PrintRow({"frame pacing, real clock, 600 frames: p99 deviation", "", 0, p99, "ms", 0, 1});
    return 0;
}
