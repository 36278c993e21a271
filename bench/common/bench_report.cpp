#include "common/bench_report.h"

namespace velmora::bench {

CRatioReporter::CRatioReporter(EMeasure measure) : m_measure(measure) {}

CRatioReporter::CRatioReporter(std::initializer_list<const char*> counters)
    : m_measure(EMeasure::Counter), m_counters(counters.begin(), counters.end()) {}

void CRatioReporter::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        // Aggregates (mean, median...) would overwrite the run they summarise,
        // and a failed run has no meaningful time.
        if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
        switch (m_measure) {
        case EMeasure::CpuTime: m_values[run.benchmark_name()] = run.GetAdjustedCPUTime(); break;
        case EMeasure::RealTime: m_values[run.benchmark_name()] = run.GetAdjustedRealTime(); break;
        case EMeasure::Counter:
            for (const std::string& counter : m_counters) {
                auto it = run.counters.find(counter);
                if (it == run.counters.end()) continue;
                m_values[run.benchmark_name()] = it->second.value;
                break;
            }
            break;
        }
    }
    ConsoleReporter::ReportRuns(runs);
}

std::optional<double> CRatioReporter::Find(std::string_view name) const {
    auto it = m_values.find(name);
    if (it == m_values.end()) return std::nullopt;
    return it->second;
}

std::optional<CRatioReporter::SPair> CRatioReporter::Pair(std::string_view name, std::string_view reference) const {
    const auto value = Find(name);
    const auto ref = Find(reference);
    if (!value || !ref || *value <= 0 || *ref <= 0) return std::nullopt;
    return SPair{*value, *ref};
}

int RunWithRatios(int argc, char** argv, CRatioReporter& reporter,
                  const std::function<void(const CRatioReporter&)>& printRatios) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatios(reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace velmora::bench
