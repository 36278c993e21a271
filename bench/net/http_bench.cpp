// The HTTP client against a server on 127.0.0.1 in this process: 1,000
// small GETs one after another through the engine's client, side by side
// with the curl command line fetching the same 1,000 URLs in one run; and
// the extra work a frame does while one request runs (one poll per frame),
// for a request still waiting for its answer and one receiving a large
// body. Prints requests per second, their ratio, and the frame cost.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "common/bench_report.h"
#include "net/http_transfer.h"
#include "support/local_http_server.h"

namespace {

using namespace velmora;
using velmora::test::CLocalHttpServer;
using velmora::test::SHttpTestReply;
using velmora::test::SHttpTestRequest;

// Measures the engine's HTTP client for throughput and for the time its poll takes from a frame. A
// single in-process server, started on first use, answers every request by its path: a small body,
// a large one, or silence. The throughput benchmarks fetch the same small URL with the engine
// client and with one curl process per iteration. The frame benchmarks keep a transfer alive
// across iterations and time just its Poll. Results travel to main as counters, looked up by
// benchmark name.
constexpr int kRequests = 1000;
// 16 * 1,048,576 = 16,777,216 bytes.
constexpr size_t kLargeBody = 16u << 20;
constexpr const char* kRate = "requests_per_second";
constexpr const char* kFrameCost = "us_per_frame";

SHttpTestReply Route(const SHttpTestRequest& request) {
    // Waits until the server stops: a request that stays running.
    if (request.target == "/silent") return {"", true};
    // The header is written by hand with the exact body length, which tells the client where the
    // body ends. Other paths, /small among them, fall through to the short reply below.
    if (request.target == "/large")
        return {"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kLargeBody) + "\r\n\r\n" +
                std::string(kLargeBody, 'x')};
    return velmora::test::SizedReply(200, "small body");
}

CLocalHttpServer& Server() {
    // Built on the first call and kept until the process exits, so all benchmarks share one server
    // and one address.
    static CLocalHttpServer server(Route);
    return server;
}

SHttpRequest Get(const std::string& path) {
    SHttpRequest request;
    // ParseHttpUrl gives a true value on failure. That is just printed, and the request is
    // returned either way.
    if (ParseHttpUrl(Server().Url(path), request.url)) std::fprintf(stderr, "http_bench: bad URL\n");
    return request;
}

bool HasCurl() { return std::system("curl --version >/dev/null 2>&1") == 0; }

// curl reads the URLs from a file, so that one process fetches them all.
std::string CurlConfig() {
    // The static initialiser writes the file once per process. The stream is closed when the
    // lambda returns, so the text is complete before curl is given the path.
    static const std::string kPath = [] {
        const std::string file = (std::filesystem::temp_directory_path() / "velmora_http_bench.curl").string();
        std::ofstream out(file);
        // curl pairs outputs with URLs one to one, so each URL gets an output line of its own.
        // With a single one, the remaining bodies would go to standard output.
        for (int i = 0; i < kRequests; ++i)
            out << "url = \"" << Server().Url("/small") << "\"\noutput = \"/dev/null\"\n";
        return file;
    }();
    return kPath;
}

// 3 iterations in 1.5 s are 3,000 requests, or 2,000 per second.
void SetRate(benchmark::State& state, std::chrono::steady_clock::duration spent) {
    const double seconds = std::chrono::duration<double>(spent).count();
    state.counters[kRate] = seconds > 0 ? static_cast<double>(state.iterations()) * kRequests / seconds : 0;
}

void BM_ReferenceCurlCommandLine(benchmark::State& state) {
    if (!HasCurl()) {
        state.SkipWithError("the curl command line is not installed");
        return;
    }
    // Building the command here writes the URL file before timing starts. What is timed is the
    // whole process: shell, curl's start, reading the list and the transfers.
    const std::string command = "curl -s --noproxy '*' -K " + CurlConfig();
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) state.SkipWithError("curl failed");
        spent += std::chrono::steady_clock::now() - start;
    }
    SetRate(state, spent);
}

void BM_EngineClient(benchmark::State& state) {
    const SHttpRequest request = Get("/small");
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kRequests; ++i) {
            // Each request gets a fresh transfer, so its setup and destruction count in the rate;
            // the URL was parsed once outside the loop. Between polls the loop waits in Wait(100)
            // instead of spinning.
            CHttpTransfer transfer(request);
            if (transfer.Start()) {
                state.SkipWithError("request did not start");
                return;
            }
            while (!transfer.Poll()) transfer.Wait(100);
            if (transfer.Result().status != 200) {
                // Returning here skips SetRate, so a failed run publishes no rate.
                state.SkipWithError("request failed");
                return;
            }
        }
        spent += std::chrono::steady_clock::now() - start;
    }
    SetRate(state, spent);
}

// Time of one poll per iteration, as the engine polls once per frame.
void PollEachFrame(benchmark::State& state, const std::string& path) {
    std::unique_ptr<CHttpTransfer> transfer;
    std::chrono::steady_clock::duration spent{};
    int64_t frames = 0;
    for (auto _ : state) {
        // True on the first iteration and after a finished transfer. /silent is held open by the
        // server, so one transfer serves the whole run, while /large may finish and start over
        // several times.
        if (!transfer) {
            state.PauseTiming();
            transfer = std::make_unique<CHttpTransfer>(Get(path));
            if (transfer->Start()) state.SkipWithError("request did not start");
            state.ResumeTiming();
        }
        // Start and destruction of a transfer lie outside these clock reads, so the counter holds
        // poll time alone.
        const auto start = std::chrono::steady_clock::now();
        const bool done = transfer->Poll();
        spent += std::chrono::steady_clock::now() - start;
        ++frames;
        if (done) {
            state.PauseTiming();
            transfer.reset();
            state.ResumeTiming();
        }
    }
    state.counters[kFrameCost] = frames ? std::chrono::duration<double, std::micro>(spent).count() / frames : 0;
}

void BM_FrameWithWaitingRequest(benchmark::State& state) { PollEachFrame(state, "/silent"); }

void BM_FrameWithReceivingRequest(benchmark::State& state) { PollEachFrame(state, "/large"); }

BENCHMARK(BM_ReferenceCurlCommandLine)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineClient)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameWithWaitingRequest)->Iterations(2000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWithReceivingRequest)->Iterations(2000)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The cost is in microseconds: 1 ms is 1,000 us, so a tenth of it is the percentage, and a 60 fps
// frame is 16,667 us. A cost of 20 us prints as 2.0% and 0.12%.
void PrintFrameCost(const bench::CRatioReporter& values, const char* name, const char* what) {
    const auto cost = values.Find(name);
    if (!cost) return;
    std::printf("  %-34s %8.1f us per frame (%.1f%% of the 1 ms budget, %.2f%% of a 60 fps frame)\n", what, *cost,
                *cost / 10.0, *cost / 166.67);
}

}  // namespace

int main(int argc, char** argv) {
    // curl inherits this environment, and a proxy set there could draw the local requests away. It
    // is done first, while no server thread is running, because changing the environment is not
    // thread-safe.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "ALL_PROXY", "all_proxy"}) ::unsetenv(name);
    velmora::bench::CRatioReporter reporter({kRate, kFrameCost});
    return velmora::bench::RunWithRatios(argc, argv, reporter, [](const velmora::bench::CRatioReporter& values) {
        const char* engine = "BM_EngineClient/iterations:3/real_time";
        const char* curl = "BM_ReferenceCurlCommandLine/iterations:3/real_time";
        std::printf("\n%d small GETs to 127.0.0.1, one after another:\n", kRequests);
        // Looked up by itself, so that the engine's figure is printed even when curl did not run
        // and the pair below is missing.
        if (const auto rate = values.Find(engine)) std::printf("  engine client %12.0f requests/s\n", *rate);
        if (const auto pair = values.Pair(engine, curl))
            std::printf("  curl command  %12.0f requests/s; engine against curl: %.2fx\n", pair->reference,
                        pair->value / pair->reference);
        else
            std::printf("  curl command line: not run (missing or failed); the engine side stands alone\n");
        std::printf("Extra work of one running request, polled once per frame:\n");
        PrintFrameCost(values, "BM_FrameWithWaitingRequest/iterations:2000/real_time", "waiting for the answer");
        PrintFrameCost(values, "BM_FrameWithReceivingRequest/iterations:2000/real_time", "receiving a 16 MiB body");
    });
}
