// Loading the index of an archive of 100,000 entries and looking names up in
// it, per entry, against building and searching a std::map of the same names
// held in memory. Prints the ratios at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/bench_report.h"
#include "file/pack_file.h"
#include "file/pack_writer.h"
#include "platform/file_system.h"

namespace {

using namespace velmora;
namespace fs = std::filesystem;

constexpr int kEntries = 100000;
constexpr int kLookups = 1000;

// Built on the first call and shared by the archives and the reference maps, so both sides hold
// the same keys. Entry 1234 becomes image\set234\picture_001234.png, since 1234 % 500 is 234; the
// running number keeps every name distinct.
const std::vector<std::string>& Names() {
    static const std::vector<std::string> kNames = [] {
        std::vector<std::string> v;
        v.reserve(kEntries);
        char buffer[64];
        for (int i = 0; i < kEntries; ++i) {
            std::snprintf(buffer, sizeof buffer, "image\\set%03d\\picture_%06d.png", i % 500, i);
            v.emplace_back(buffer);
        }
        return v;
    }();
    return kNames;
}

// Archives are written once into a scratch directory, which becomes the
// current directory for the run.
class CScratch {
public:
    // Path returns bare file names, so they resolve only once this constructor has changed the
    // current directory. The folder is emptied first, in case an earlier run left files behind.
    CScratch() {
        m_dir = fs::temp_directory_path() / "velmora-file-bench";
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        platform::SetCurrentDir(m_dir.string());
        for (EPackFormat format : {EPackFormat::Pf0, EPackFormat::Pf2, EPackFormat::Pf3}) {
            CPackWriter writer(format);
            // One byte of content per entry keeps the files small, so that the index makes up
            // nearly all of each archive.
            for (const auto& name : Names()) writer.AddBytes(name, {'x'});
            writer.Write(Path(format));
        }
    }
    ~CScratch() {
        // The error_code overload reports failure without throwing, which a destructor must not
        // do.
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    static std::string Path(EPackFormat format) { return "bench" + std::to_string(static_cast<int>(format)) + ".pfs"; }

private:
    fs::path m_dir;
};

// Created on the first call, so a run filtered down to the map cases writes no archives. Callers
// invoke it ahead of their timing loop to keep the writing out of the measurement.
CScratch& Scratch() {
    static CScratch scratch;
    return scratch;
}

// The rate flag gives count * iterations / time and kInvert turns that into seconds per entry. Ten
// iterations of 1000 lookups in 1 ms make 10,000,000 per second, inverted 1e-7 s, or 100 ns.
void PerEntry(benchmark::State& state, int count) {
    state.counters["per_entry"] =
        benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ReferenceMapBuild(benchmark::State& state) {
    const auto& names = Names();
    for (auto _ : state) {
        // The map lives inside the loop, so freeing its nodes is timed along with building them.
        std::map<std::string, CPackFile::CHeader, std::less<>> map;
        uint64_t offset = 0;
        for (const auto& name : names) map.emplace(name, CPackFile::CHeader("bench.pfs", offset++, 1));
        benchmark::DoNotOptimize(map.size());
    }
    PerEntry(state, kEntries);
}

void BM_IndexLoad(benchmark::State& state, EPackFormat format) {
    Scratch();
    const std::string path = CScratch::Path(format);
    CVelmoraPackFile file;
    for (auto _ : state) {
        // Clearing is part of the timed work; without it, later iterations could find the index
        // already loaded. AddArchive returns true on failure.
        CPackFile::ClearCache();
        if (file.AddArchive(path)) state.SkipWithError("archive did not load");
    }
    PerEntry(state, kEntries);
}

void BM_ReferenceMapFind(benchmark::State& state) {
    std::map<std::string, CPackFile::CHeader, std::less<>> map;
    for (const auto& name : Names()) map.emplace(name, CPackFile::CHeader());
    const auto& names = Names();
    for (auto _ : state) {
        // 7919 shares no factor with 100,000, so the 1000 lookups hit different names spread over
        // the whole list: i = 13 gives 102947 % 100000 = 2947. BM_RegistryFind walks the same
        // sequence.
        for (int i = 0; i < kLookups; ++i) benchmark::DoNotOptimize(map.find(names[(i * 7919) % kEntries]));
    }
    PerEntry(state, kLookups);
}

void BM_RegistryFind(benchmark::State& state) {
    Scratch();
    CPackFile::ClearCache();
    const std::string path = CScratch::Path(EPackFormat::Pf2);
    // The temporary object is gone after this line; the index is reached through the static
    // FindArchive from then on.
    CVelmoraPackFile().AddArchive(path);
    const auto& names = Names();
    for (auto _ : state) {
        for (int i = 0; i < kLookups; ++i) {
            // The archive is looked up again for each name, so its cost is part of the per-entry
            // time, unlike in the reference map.
            const CPackFile::EntryMap* entries = CPackFile::FindArchive(path);
            benchmark::DoNotOptimize(entries->find(names[(i * 7919) % kEntries]));
        }
    }
    PerEntry(state, kLookups);
}

// A whole Open of an archive entry: the disk probe for a plain file first,
// then the game archive and the opening of the archive file.
void BM_OpenEntry(benchmark::State& state) {
    Scratch();
    CPackFile::ClearCache();
    CPackFile::SetGameArchivePath(CScratch::Path(EPackFormat::Pf2));
    const auto& names = Names();
    CVelmoraPackFile file;
    int i = 0;
    for (auto _ : state) {
        if (file.Open(names[(i++ * 7919) % kEntries])) state.SkipWithError("entry missing");
    }
    // Each iteration opens a single entry, so the count is 1 and not kLookups.
    PerEntry(state, 1);
}

BENCHMARK(BM_ReferenceMapBuild)->Unit(benchmark::kMillisecond);
// The second argument becomes part of the run name, BM_IndexLoad/pf0, which main looks up as text.
// A rename here without one there silently drops the row.
BENCHMARK_CAPTURE(BM_IndexLoad, pf0, EPackFormat::Pf0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IndexLoad, pf2, EPackFormat::Pf2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IndexLoad, pf3, EPackFormat::Pf3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceMapFind);
BENCHMARK(BM_RegistryFind);
BENCHMARK(BM_OpenEntry);

// Prints nothing when the reference was filtered out or failed, and skips single names that have
// no value. The counter is in seconds, hence the factor 1e9; a ratio above 1 means slower than the
// reference.
void PrintAgainst(const bench::CRatioReporter& perEntry, const char* reference,
                  std::initializer_list<const char*> names) {
    const auto ref = perEntry.Find(reference);
    if (!ref || *ref <= 0) return;
    std::printf("  %-22s %10.1f ns per entry (reference)\n", reference, *ref * 1e9);
    for (const char* name : names) {
        const auto pair = perEntry.Pair(name, reference);
        if (!pair) continue;
        std::printf("  %-22s %10.1f ns per entry  %8.2fx\n", name, pair->value * 1e9, pair->value / pair->reference);
    }
}

}  // namespace

int main(int argc, char** argv) {
    velmora::bench::CRatioReporter reporter({"per_entry"});
    return velmora::bench::RunWithRatios(argc, argv, reporter, [](const velmora::bench::CRatioReporter& perEntry) {
        std::printf("\n%d entries; time per entry against the in-memory std::map reference:\n", kEntries);
        PrintAgainst(perEntry, "BM_ReferenceMapBuild", {"BM_IndexLoad/pf0", "BM_IndexLoad/pf2", "BM_IndexLoad/pf3"});
        PrintAgainst(perEntry, "BM_ReferenceMapFind", {"BM_RegistryFind", "BM_OpenEntry"});
    });
}
