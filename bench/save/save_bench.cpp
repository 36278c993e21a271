// Saving and loading a game of 10,000 variables and a call stack of depth 20,
// against moving the same bytes without any format: memcpy for building the
// archive, an atomic write of the finished bytes for saving, a plain read of
// the file for loading. Prints the ratios at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/velmora.h"
#include "platform/dynamic_variables.h"
#include "platform/file_system.h"
#include "save/save_file.h"

namespace {

using namespace velmora;
namespace fs = std::filesystem;

constexpr int kVariables = 10000;
constexpr int kDepth = 20;

// A game folder and save directory in a temporary place, and an engine in
// the middle of a game: many variables, a deep call stack with scopes.
class CBenchGame {
public:
    CBenchGame() {
        root_ = fs::temp_directory_path() / "velmora_save_bench";
        fs::remove_all(root_);
        fs::create_directories(root_ / "game");
        std::ofstream(root_ / "game" / "main.iet") << "*s\n[var name=f.x data=1]\n@\n";
        CDynamicVariables& config = CDynamicVariables::Instance();
        config.SetString("SaveDataPath", (root_ / "saves").string());
        config.SetString("ini.Charset", "utf-8");
        config.SetString("ini.Boot", "main.iet");
        old_dir_ = platform::GetCurrentDir();
        platform::SetCurrentDir((root_ / "game").string());
        engine_ = std::make_unique<CVelmora>(nullptr);
        engine_->Init();
        CVelmoraVariables& variables = engine_->Variables();
        for (int i = 0; i < kVariables; ++i)
            variables.SetString("f.value." + std::to_string(i), "text of variable " + std::to_string(i));
        for (int depth = 0; depth < kDepth; ++depth) {
            engine_->Call("main.iet", "s");
            variables.TopLocalScope()->SetString("depth", std::to_string(depth));
        }
        engine_->SaveData().SaveGame("bench.dat", true);
        bytes_ = engine_->SaveData().BuildSaveGame(true);
    }
    ~CBenchGame() {
        engine_.reset();
        platform::SetCurrentDir(old_dir_);
        fs::remove_all(root_);
    }

    CVelmora& Engine() { return *engine_; }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    std::string SavePath(const std::string& name) const { return (root_ / "saves" / name).string(); }

private:
    fs::path root_;
    std::string old_dir_;
    std::unique_ptr<CVelmora> engine_;
    std::vector<uint8_t> bytes_;
};

CBenchGame& Game() {
    static CBenchGame game;
    return game;
}

void BM_ReferenceMemcpy(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = Game().Bytes();
    std::vector<uint8_t> copy(bytes.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void BM_BuildSaveGame(benchmark::State& state) {
    CSaveData& data = Game().Engine().SaveData();
    for (auto _ : state) {
        std::vector<uint8_t> bytes = data.BuildSaveGame(true);
        benchmark::DoNotOptimize(bytes.data());
    }
}

void BM_ReferenceAtomicWrite(benchmark::State& state) {
    std::vector<uint8_t> file = EncodeSaveFile(SAVE_KIND_GAME, Game().Bytes());
    std::string path = Game().SavePath("reference.dat");
    for (auto _ : state) platform::WriteFileAtomically(path, file);
}

void BM_SaveGame(benchmark::State& state) {
    CSaveData& data = Game().Engine().SaveData();
    for (auto _ : state) data.SaveGame("bench.dat", true);
}

void BM_ReferenceRead(benchmark::State& state) {
    std::string path = Game().SavePath("bench.dat");
    for (auto _ : state) {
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
    if (engine.CallStack().size() != static_cast<size_t>(kDepth)) state.SkipWithError("wrong call stack");
}

BENCHMARK(BM_ReferenceMemcpy);
BENCHMARK(BM_BuildSaveGame);
BENCHMARK(BM_ReferenceAtomicWrite)->UseRealTime();
BENCHMARK(BM_SaveGame)->UseRealTime();
BENCHMARK(BM_ReferenceRead);
BENCHMARK(BM_LoadGame);

class CRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatios() const {
        std::printf("\nSaved game of %d variables, call stack depth %d, %zu bytes; time against the reference:\n",
                    kVariables, kDepth, Game().Bytes().size());
        Ratio("BM_BuildSaveGame", "BM_ReferenceMemcpy");
        Ratio("BM_SaveGame/real_time", "BM_ReferenceAtomicWrite/real_time");
        Ratio("BM_LoadGame", "BM_ReferenceRead");
    }

private:
    void Ratio(const std::string& name, const std::string& reference) const {
        auto a = times_.find(name);
        auto b = times_.find(reference);
        if (a == times_.end() || b == times_.end() || b->second <= 0) return;
        std::printf("  %-24s %10.2fx  %-36s (%.0f ns against %.0f ns)\n", name.c_str(), a->second / b->second,
                    reference.c_str(), a->second, b->second);
    }

    std::map<std::string, double> times_;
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
