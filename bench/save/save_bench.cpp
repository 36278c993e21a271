// Saving and loading a game of 10,000 variables and a call stack of depth 20,
// against moving the same bytes without any format: an atomic write of the
// finished file for saving, a plain read of the file for loading. Building
// the bytes is timed on its own, as the part of saving that is ours. Prints
// the ratios at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/bench_report.h"
#include "engine/velmora.h"
#include "platform/dynamic_variables.h"
#include "platform/file_system.h"
#include "save/save_file.h"

namespace {

using namespace velmora;
namespace fs = std::filesystem;

// Times saving and loading on one prepared game that all benchmarks share. The game is built on
// first use: a temporary folder with a tiny script, an engine booted from it, then the variables
// and nested calls. Its constructor also writes bench.dat, so the read and load benchmarks have a
// file even when run alone. Each benchmark fetches the game before its timed loop, so the setup is
// not measured. main pairs every operation with its plain file reference.
constexpr int kVariables = 10000;
constexpr int kDepth = 20;

// A game folder and save directory in a temporary place, and an engine in
// the middle of a game: many variables, a deep call stack with scopes.
class CBenchGame {
public:
    CBenchGame() {
        m_root = fs::temp_directory_path() / "velmora_save_bench";
        // Clears what an interrupted earlier run may have left, since the folder's name is fixed.
        fs::remove_all(m_root);
        fs::create_directories(m_root / "game");
        // The temporary stream is closed at the end of the statement, so the script is on disk
        // before the engine starts. Its label s is the target of the calls below.
        std::ofstream(m_root / "game" / "main.iet") << "*s\n[var name=f.x data=1]\n@\n";
        CDynamicVariables& config = CDynamicVariables::Instance();
        config.SetString("SaveDataPath", (m_root / "saves").string());
        config.SetString("ini.Charset", "utf-8");
        config.SetString("ini.Boot", "main.iet");
        // The boot script is named without a folder, so the process moves into the game folder
        // before the engine is created. The old directory is kept for the destructor.
        m_oldDir = platform::GetCurrentDir();
        platform::SetCurrentDir((m_root / "game").string());
        m_engine = std::make_unique<CVelmora>(nullptr);
        if (m_engine->Init()) std::fprintf(stderr, "save_bench: the game did not start\n");
        CVelmoraVariables& variables = m_engine->Variables();
        for (int i = 0; i < kVariables; ++i)
            variables.SetString("f.value." + std::to_string(i), "text of variable " + std::to_string(i));
        // Each Call adds a level to the stack, and the value goes into the local scope on top
        // after it. The scopes thus hold depth 0 to 19.
        for (int depth = 0; depth < kDepth; ++depth) {
            if (m_engine->Call("main.iet", "s")) std::fprintf(stderr, "save_bench: no label s\n");
            variables.TopLocalScope()->SetString("depth", std::to_string(depth));
        }
        m_engine->SaveData().SaveGame("bench.dat", true);
        // Kept as the payload for the reference write and for the size main prints, built by the
        // same call that BM_BuildSaveGame times.
        m_bytes = m_engine->SaveData().BuildSaveGame(true);
    }
    // The engine goes first, while its folders still exist. The process then leaves the game
    // folder before it is deleted, so that it does not stand in a removed directory.
    ~CBenchGame() {
        m_engine.reset();
        platform::SetCurrentDir(m_oldDir);
        fs::remove_all(m_root);
    }

    CVelmora& Engine() { return *m_engine; }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    std::string SavePath(const std::string& name) const { return (m_root / "saves" / name).string(); }

private:
    fs::path m_root;
    std::string m_oldDir;
    std::unique_ptr<CVelmora> m_engine;
    std::vector<uint8_t> m_bytes;
};

CBenchGame& Game() {
    // Lives until the process exits, so the report in main can still ask for its size after the
    // benchmarks are done.
    static CBenchGame game;
    return game;
}

void BM_BuildSaveGame(benchmark::State& state) {
    CSaveData& data = Game().Engine().SaveData();
    for (auto _ : state) {
        std::vector<uint8_t> bytes = data.BuildSaveGame(true);
        benchmark::DoNotOptimize(bytes.data());
    }
}

void BM_ReferenceAtomicWrite(benchmark::State& state) {
    // Encoded once before the loop, so that the write alone is timed. A file name of its own
    // leaves bench.dat untouched for the loads.
    std::vector<uint8_t> file = EncodeSaveFile(SAVE_KIND_GAME, Game().Bytes());
    std::string path = Game().SavePath("reference.dat");
    for (auto _ : state)
        if (platform::WriteFileAtomically(path, file)) state.SkipWithError("cannot write");
}

void BM_SaveGame(benchmark::State& state) {
    CSaveData& data = Game().Engine().SaveData();
    for (auto _ : state) data.SaveGame("bench.dat", true);
}

void BM_ReferenceRead(benchmark::State& state) {
    std::string path = Game().SavePath("bench.dat");
    for (auto _ : state) {
        // Opening the file, asking its size and allocating the buffer are repeated in every
        // iteration and belong to the reference.
        std::ifstream in(path, std::ios::binary);
        std::vector<char> bytes(fs::file_size(path));
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        benchmark::DoNotOptimize(bytes.data());
    }
}

void BM_LoadGame(benchmark::State& state) {
    CVelmora& engine = Game().Engine();
    for (auto _ : state) {
        if (engine.SaveData().LoadFile("bench.dat")) state.SkipWithError("load failed");
    }
    // Also shows that loading replaces the call stack: if each load added its 20 levels to those
    // already there, the size would be larger.
    if (engine.CallStack().size() != static_cast<size_t>(kDepth)) state.SkipWithError("wrong call stack");
}

// File work spends time waiting, which CPU time would miss. UseRealTime also adds "/real_time" to
// the names that main looks up.
BENCHMARK(BM_BuildSaveGame)->UseRealTime();
BENCHMARK(BM_ReferenceAtomicWrite)->UseRealTime();
BENCHMARK(BM_SaveGame)->UseRealTime();
BENCHMARK(BM_ReferenceRead)->UseRealTime();
BENCHMARK(BM_LoadGame)->UseRealTime();

void PrintRatio(const bench::CRatioReporter& times, const char* metric, const char* name, const char* reference,
                const char* referenceLabel, double goal, double goalMs) {
    // Both times are in nanoseconds, hence the division by 1e6 for the row in ms. A save of
    // 6,000,000 ns against 4,000,000 ns prints as 1.50x, with 4 and 6 ms in the row.
    const auto pair = times.Pair(name, reference);
    if (!pair) return;
    std::printf("  %-24s %10.2fx  %-36s (%.0f ns against %.0f ns)\n", name, pair->value / pair->reference, reference,
                pair->value, pair->reference);
    bench::PrintRow({metric, referenceLabel, pair->reference / 1e6, pair->value / 1e6, "ms", goal, goalMs});
}

}  // namespace

int main(int argc, char** argv) {
    velmora::bench::CRatioReporter reporter(velmora::bench::EMeasure::RealTime);
    return velmora::bench::RunWithRatios(argc, argv, reporter, [](const velmora::bench::CRatioReporter& times) {
        std::printf("\nSaved game of %d variables, call stack depth %d, %zu bytes; time against the reference:\n",
                    kVariables, kDepth, Game().Bytes().size());
        if (const auto build = times.Find("BM_BuildSaveGame/real_time"))
            std::printf("  building the bytes alone: %.2f ms\n", *build / 1e6);
        // Each of the two calls fills in one of the last two arguments, goal or goalMs, and leaves
        // the other at 0.
        PrintRatio(times, "saving 10,000 variables", "BM_SaveGame/real_time", "BM_ReferenceAtomicWrite/real_time",
                   "atomic write of the same bytes", 2, 0);
        PrintRatio(times, "loading them", "BM_LoadGame/real_time", "BM_ReferenceRead/real_time",
                   "plain read of the file", 0, 1.5);
    });
}
