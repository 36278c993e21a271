// Every bench measures its cases against a reference in the same run and
// prints the ratios after Google Benchmark's table; this keeps the median of
// each case's repetitions while the table prints, and owns the main() that
// runs it all (five repetitions unless the command line says otherwise).
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::bench {

// What is kept of each finished run.
enum class EMeasure { CpuTime, RealTime, Counter };

class CRatioReporter : public benchmark::ConsoleReporter {
public:
    // CpuTime / RealTime: time per iteration in the run's own unit.
    explicit CRatioReporter(EMeasure measure);
    // Counter: the first of these counters the run has (rates, or any
    // counter the bench sets itself).
    explicit CRatioReporter(std::initializer_list<const char*> counters);

    void ReportRuns(const std::vector<Run>& runs) override;

    // The median over the repetitions of the run with this exact name, if it
    // ran without error.
    std::optional<double> Find(std::string_view name) const;
    // Both values, when both runs are there and neither is zero, so that
    // any ratio of the two is meaningful.
    struct SPair {
        double value;
        double reference;
    };
    std::optional<SPair> Pair(std::string_view name, std::string_view reference) const;
    // Every kept run's median by name, in name order.
    std::map<std::string, double, std::less<>> Values() const;

private:
    std::optional<double> Measure(const Run& run) const;

    EMeasure m_measure;
    std::vector<std::string> m_counters;
    // Each repetition's value, and the median Google Benchmark reports when
    // only aggregates are reported (the repetitions then never arrive).
    std::map<std::string, std::vector<double>, std::less<>> m_repetitions;
    std::map<std::string, double, std::less<>> m_medians;
};

// One line of the table that bench/run-all gathers from every bench: what
// is measured, the reference run beside it (none when referenceValue is 0),
// both values in one unit, and the goal: a ratio ours / reference not to
// exceed, or when goalValue is set, a value of ours not to exceed (or, with
// atLeast, to reach). Printed tab-separated after the marker "@row".
struct SRow {
    std::string metric;
    std::string reference;
    double referenceValue = 0;
    double value = 0;
    std::string unit;
    double goal = 0;
    double goalValue = 0;
    bool atLeast = false;
};
void PrintRow(const SRow& row);

// Initializes Google Benchmark, runs the selected benchmarks through the
// reporter and then calls printRatios. Returns the process exit code.
int RunWithRatios(int argc, char** argv, CRatioReporter& reporter,
                  const std::function<void(const CRatioReporter&)>& printRatios);

}  // namespace velmora::bench
