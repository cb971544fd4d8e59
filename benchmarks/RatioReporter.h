#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>

/** Console output as usual, then a summary computed from every run's time per iteration in ns. */
class RatioReporter final : public benchmark::ConsoleReporter
{
public:
    using Summary = std::function<void (std::map<std::string, double>& nsPerIteration)>;

    explicit RatioReporter (Summary s) : summary (std::move (s)) {}

    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);

        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration && ! run.error_occurred)
                ns[run.benchmark_name()] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier (run.time_unit) * 1.0e9;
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
