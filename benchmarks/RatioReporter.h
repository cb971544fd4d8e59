#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>

/** Console output as usual, then a summary computed from each benchmark's time per iteration in ns. */
class RatioReporter final : public benchmark::ConsoleReporter
{
public:
    using Summary = std::function<void (std::map<std::string, double>& nsPerIteration)>;

    explicit RatioReporter (Summary s) : summary (std::move (s)) {}

    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);

        // With repetitions, the median stands for the benchmark.
        for (const auto& run : runs)
            if (! run.error_occurred
                && (run.run_type == Run::RT_Iteration || (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")))
                ns[run.run_name.function_name] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier (run.time_unit) * 1.0e9;
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        summary (ns);
    }

private:
    Summary summary;
    std::map<std::string, double> ns;
};
