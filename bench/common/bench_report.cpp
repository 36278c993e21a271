/*
 * Collects one number per finished benchmark run, reduces repetitions to a median and turns pairs
 * of medians into printed ratios and goal rows. RunWithRatios drives it: Google Benchmark calls
 * ReportRuns as runs finish, which files values by run name, and only then does the callback look
 * them up through Find or Pair. Lookups made before the runs end see only what has arrived so far.
 * PrintRow stands apart from the reporter and judges a row by its own fields.
 */
#include "common/bench_report.h"

#include <algorithm>
#include <cstdio>

namespace velmora::bench {

namespace {

// Takes a copy because sorting reorders it. The list must not be empty: {3, 1, 10, 2} sorts to {1,
// 2, 3, 10}, middle is 2 and the result is (2 + 3) / 2 = 2.5.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

CRatioReporter::CRatioReporter(EMeasure measure) : m_measure(measure) {}

CRatioReporter::CRatioReporter(std::initializer_list<const char*> counters)
    : m_measure(EMeasure::Counter), m_counters(counters.begin(), counters.end()) {}

// For counters the order given to the constructor is the order of preference. A run with none of
// them yields nullopt, and ReportRuns then keeps no value for it.
std::optional<double> CRatioReporter::Measure(const Run& run) const {
    switch (m_measure) {
    case EMeasure::CpuTime: return run.GetAdjustedCPUTime();
    case EMeasure::RealTime: return run.GetAdjustedRealTime();
    case EMeasure::Counter:
        for (const std::string& counter : m_counters) {
            auto it = run.counters.find(counter);
            if (it != run.counters.end()) return it->second.value;
        }
        break;
    }
    return std::nullopt;
}

void CRatioReporter::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        // A failed run has no meaningful value; of the aggregates only the
        // median is kept, the others would mix into it.
        if (run.error_occurred) continue;
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        if (run.run_type != Run::RT_Iteration && !median) continue;
        const auto value = Measure(run);
        if (!value) continue;
        // run_name carries no "_median" suffix, so an aggregate and its repetitions share one key.
        const std::string name = run.run_name.str();
        if (median)
            m_medians[name] = *value;
        else
            m_repetitions[name].push_back(*value);
    }
    ConsoleReporter::ReportRuns(runs);
}

std::map<std::string, double, std::less<>> CRatioReporter::Values() const {
    std::map<std::string, double, std::less<>> values = m_medians;
    // emplace leaves an existing key alone, so a median reported by the library wins over one
    // worked out here, as in Find.
    for (const auto& [name, repetitions] : m_repetitions) values.emplace(name, Median(repetitions));
    return values;
}

std::optional<double> CRatioReporter::Find(std::string_view name) const {
    if (auto it = m_medians.find(name); it != m_medians.end()) return it->second;
    auto it = m_repetitions.find(name);
    if (it == m_repetitions.end() || it->second.empty()) return std::nullopt;
    return Median(it->second);
}

std::optional<CRatioReporter::SPair> CRatioReporter::Pair(std::string_view name, std::string_view reference) const {
    const auto value = Find(name);
    const auto ref = Find(reference);
    if (!value || !ref || *value <= 0 || *ref <= 0) return std::nullopt;
    return SPair{*value, *ref};
}

void PrintRow(const SRow& row) {
    const double ratio = row.referenceValue > 0 ? row.value / row.referenceValue : 0;
    char reference[160] = "-", ratioText[32] = "-", goal[64];
    if (row.referenceValue > 0) {
        std::snprintf(reference, sizeof reference, "%s: %.4g %s", row.reference.c_str(), row.referenceValue,
                      row.unit.c_str());
        std::snprintf(ratioText, sizeof ratioText, "%.3gx", ratio);
    }
    bool met = false;
    if (row.goalValue > 0) {
        std::snprintf(goal, sizeof goal, "%s %.4g %s", row.atLeast ? ">=" : "<=", row.goalValue, row.unit.c_str());
        // A value of 0 fails an upper limit, since it means nothing was measured.
        met = row.atLeast ? row.value >= row.goalValue : row.value > 0 && row.value <= row.goalValue;
    } else {
        std::snprintf(goal, sizeof goal, "<= %.3gx", row.goal);
        met = ratio > 0 && ratio <= row.goal;
    }
    std::printf("@row\t%s\t%s\t%.4g %s\t%s\t%s\t%s\n", row.metric.c_str(), reference, row.value, row.unit.c_str(),
                ratioText, goal, met ? "met" : "not met");
    std::fflush(stdout);
}

int RunWithRatios(int argc, char** argv, CRatioReporter& reporter,
                  const std::function<void(const CRatioReporter&)>& printRatios) {
    // Defaults go first so that the same flags given on the command line win.
    static char repetitions[] = "--benchmark_repetitions=5";
    static char aggregates[] = "--benchmark_display_aggregates_only=true";
    std::vector<char*> args(argv, argv + argc);
    // The defaults go in after the program name: with argc 3 the list becomes program, two
    // defaults, two user flags, and count is 5. The closing null is not counted.
    args.insert(args.begin() + std::min(argc, 1), {repetitions, aggregates});
    args.push_back(nullptr);
    int count = argc + 2;
    benchmark::Initialize(&count, args.data());
    // Initialize has removed the flags it knows, so a leftover is a mistyped one and ends the
    // program before anything runs.
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatios(reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace velmora::bench
