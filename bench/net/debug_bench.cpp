// The debug server's cost to a frame and the debugger link's log
// throughput. The server: one poll with 10 idle connections, against the
// poll of a server with none (the frame cost of merely having one). The
// link: log lines sent a frame's worth at a time to a debugger end on
// another thread, against writing the same lines to /dev/null as the
// console log does. Prints the frame cost and lines per second.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "common/bench_report.h"
#include "net/http_actor.h"
#include "net/process_communication.h"
#include "net/server_socket.h"

namespace {

using namespace velmora;

// Times what debugging support costs the engine, once for polling a server and once for sending
// log text. The server part connects loopback clients that stay silent, polls until all are
// counted, and then times single polls. The link part opens a debugger end with its own thread and
// an engine end under the same name, sends frames of text and flushes them. The benchmarks add up
// their own clock time and publish it as a counter, which main fetches by the full benchmark name.
constexpr const char* kFrameCost = "us_per_frame";
constexpr const char* kLineRate = "lines_per_second";
// One iteration of a log benchmark is 1,000 frames of 100 lines, or 100,000 lines.
constexpr int kLinesPerFrame = 100;
constexpr int kFrames = 1000;

class CIdleFactory : public CActorFactory {
public:
    std::unique_ptr<CActor> Create(int socket, const std::string& peer) override {
        return std::make_unique<CHttpActor>(socket, peer);
    }
};

// Returns a descriptor the caller must close, or -1. The kernel finishes the TCP handshake for a
// listening socket by itself, so this blocking connect can succeed on the same thread before the
// server polls again.
int Connect(uint16_t port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(port);
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

void PollWithConnections(benchmark::State& state, int connections) {
    std::random_device random;
    // Gives a port from 20000 to 39999. Picking it at random makes a clash with another run or
    // program unlikely.
    const auto port = static_cast<uint16_t>(20000 + random() % 20000);
    CServerSocket server(std::make_shared<CIdleFactory>(), port);
    server.Poll();
    if (!server.IsListening()) {
        state.SkipWithError("the server could not listen");
        return;
    }
    std::vector<int> clients;
    for (int i = 0; i < connections; ++i) clients.push_back(Connect(port));
    // Gives the server up to 100 polls, a millisecond or more apart, to take in the clients, and
    // stops as soon as the count is right. With no connections wanted, 0 < 0 is false and the loop
    // is skipped.
    for (int i = 0; i < 100 && server.ConnectionCount() < static_cast<size_t>(connections); ++i) {
        server.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A failed Connect shows up here too: its -1 is in the list, but the server has no connection
    // for it.
    if (server.ConnectionCount() != static_cast<size_t>(connections)) state.SkipWithError("connections missing");
    std::chrono::steady_clock::duration spent{};
    int64_t frames = 0;
    for (auto _ : state) {
        // The clock is read right around the poll, which keeps the benchmark loop's own work out
        // of the sum.
        const auto start = std::chrono::steady_clock::now();
        server.Poll();
        spent += std::chrono::steady_clock::now() - start;
        ++frames;
    }
    // 20,000 polls that took 50 ms in total give 2.5 us. Without frames the counter is 0 instead
    // of a division by zero.
    state.counters[kFrameCost] = frames ? std::chrono::duration<double, std::micro>(spent).count() / frames : 0;
    for (int s : clients)
        if (s >= 0) ::close(s);
}

void BM_ReferenceServerWithoutConnections(benchmark::State& state) { PollWithConnections(state, 0); }

void BM_ServerWithTenIdleConnections(benchmark::State& state) { PollWithConnections(state, 10); }

// One frame's log text.
std::string FrameText() {
    std::string text;
    for (int i = 0; i < kLinesPerFrame; ++i)
        text += "  main.iet(" + std::to_string(i) + "): lyc id=\"bg\" file=\"room\"\n";
    return text;
}

// The debugger's end, answering on its own thread.
class CDebuggerEnd : public CProcessCommunication {
public:
    CDebuggerEnd(std::string name, uint32_t size) : CProcessCommunication(std::move(name), size) {
        // Started in the constructor's body, when the base and all members, m_stop among them, are
        // already built. The loop looks at the stop flag again after each Wait(10).
        m_thread = std::thread([this] {
            while (!m_stop) (void)Wait(10);
        });
    }
    // The flag must be set before the join, or the join would not return. The join must happen
    // here, because the thread uses this object, and destroying a joinable std::thread ends the
    // process.
    ~CDebuggerEnd() override {
        m_stop = true;
        m_thread.join();
    }
    CDebuggerEnd(const CDebuggerEnd&) = delete;
    CDebuggerEnd& operator=(const CDebuggerEnd&) = delete;
    std::atomic<size_t> received{0};

protected:
    // Runs for what the engine end sends. length is a reference: it is read as the size of the
    // request and then set to 0, so no answer is given.
    void OnRequest(std::span<uint8_t> /*bytes*/, size_t& length) override {
        received += length;
        length = 0;
    }

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// 5 iterations in 0.25 s are 500,000 lines, or 2,000,000 lines per second.
void SetLineRate(benchmark::State& state, std::chrono::steady_clock::duration spent) {
    const double seconds = std::chrono::duration<double>(spent).count();
    state.counters[kLineRate] =
        seconds > 0 ? static_cast<double>(state.iterations()) * kFrames * kLinesPerFrame / seconds : 0;
}

void BM_ReferenceConsoleLog(benchmark::State& state) {
    const std::string text = FrameText();
    std::FILE* out = std::fopen("/dev/null", "w");
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kFrames; ++i) {
            std::fwrite(text.data(), 1, text.size(), out);
            // Flushing after each frame hands that frame's text to the system at once. Otherwise
            // stdio could gather several frames into one write and make the reference cheaper.
            std::fflush(out);
        }
        spent += std::chrono::steady_clock::now() - start;
    }
    std::fclose(out);
    SetLineRate(state, spent);
}

void BM_DebuggerLink(benchmark::State& state) {
    std::random_device random;
    // A random name keeps two runs at the same time from meeting on one link.
    const std::string name = "VelmoraBench_" + std::to_string(random());
    // The debugger end comes first and brings the size; the engine end then uses the same name
    // with size 0. Being declared later, the engine end is also destroyed first.
    CDebuggerEnd debugger(name, 65536);
    CProcessCommunication engine(name, 0);
    if (!engine.IsValid()) {
        state.SkipWithError("the link did not open");
        return;
    }
    std::string message = FrameText();
    // Appends a real zero byte, which counts in the string's size and so is part of each message.
    message += '\0';
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kFrames; ++i) {
            (void)engine.Send(message);
            (void)engine.Poll();
        }
        // The flush is inside the timed span, so the rate covers text the debugger end has to keep
        // up with, not just text queued.
        if (engine.Flush(10000)) state.SkipWithError("the debugger end did not keep up");
        spent += std::chrono::steady_clock::now() - start;
    }
    SetLineRate(state, spent);
}

// The fixed iteration count and UseRealTime become part of the reported name, as in
// "/iterations:20000/real_time". Changing either here means changing the strings in main, or the
// lookup finds nothing.
BENCHMARK(BM_ReferenceServerWithoutConnections)->Iterations(20000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ServerWithTenIdleConnections)->Iterations(20000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReferenceConsoleLog)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DebuggerLink)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    velmora::bench::CRatioReporter reporter({kFrameCost, kLineRate});
    return velmora::bench::RunWithRatios(argc, argv, reporter, [](const velmora::bench::CRatioReporter& values) {
        const char* idle = "BM_ServerWithTenIdleConnections/iterations:20000/real_time";
        const char* none = "BM_ReferenceServerWithoutConnections/iterations:20000/real_time";
        std::printf("\nDebug server poll, once per frame:\n");
        // A 60 fps frame is 16,667 us, so dividing by 166.67 gives a percentage: 5 us is 0.030%.
        if (const auto pair = values.Pair(idle, none))
            std::printf("  10 idle connections %8.2f us, none %8.2f us: %.2fx (%.3f%% of a 60 fps frame)\n",
                        pair->value, pair->reference, pair->value / pair->reference, pair->value / 166.67);
        const char* link = "BM_DebuggerLink/iterations:5/real_time";
        const char* console = "BM_ReferenceConsoleLog/iterations:5/real_time";
        std::printf("Log lines, %d per frame:\n", kLinesPerFrame);
        // These are rates, so a factor above 1 means the link is faster than the console log.
        if (const auto pair = values.Pair(link, console))
            std::printf("  debugger link %12.0f lines/s, console log %12.0f lines/s: %.2fx\n", pair->value,
                        pair->reference, pair->value / pair->reference);
    });
}
