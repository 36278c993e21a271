// Every bench measures its cases against a reference in the same run and
// prints the ratios after Google Benchmark's table; this keeps one number per
// run while the table prints, and owns the main() that runs it all.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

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

    // The value of the run with this exact name, if it ran without error.
    std::optional<double> Find(std::string_view name) const;
    // Both values, when both runs are there and neither is zero, so that
    // any ratio of the two is meaningful.
    struct SPair {
        double value;
        double reference;
    };
    std::optional<SPair> Pair(std::string_view name, std::string_view reference) const;
    // Every kept run by name, in name order.
    const std::map<std::string, double, std::less<>>& Values() const { return m_values; }

private:
    EMeasure m_measure;
    std::vector<std::string> m_counters;
    std::map<std::string, double, std::less<>> m_values;
};

// Initializes Google Benchmark, runs the selected benchmarks through the
// reporter and then calls printRatios. Returns the process exit code.
int RunWithRatios(int argc, char** argv, CRatioReporter& reporter,
                  const std::function<void(const CRatioReporter&)>& printRatios);

}  // namespace velmora::bench
