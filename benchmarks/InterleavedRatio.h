// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// A ratio of two workloads that holds still on a shared machine: both run in
// alternating short rounds (subject first in one round, baseline first in the
// next), so a slow moment of the machine hits both alike, and the ratio of each
// round goes into a median with its quartiles.

#include <benchmark/benchmark.h>

#if defined(__linux__)
 #include <sched.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

struct RatioSummary
{
    double median = 0.0, lowerQuartile = 0.0, upperQuartile = 0.0;
    double subjectNs = 0.0, baselineNs = 0.0; // median time of one call
};

namespace interleaved
{
template <typename Workload>
double timeRound (Workload& workload, int calls)
{
    const auto start = std::chrono::steady_clock::now();

    for (int i = 0; i < calls; ++i)
        workload();

    benchmark::ClobberMemory();
    return std::chrono::duration<double, std::nano> (std::chrono::steady_clock::now() - start).count() / calls;
}

inline double quantile (std::vector<double> values, double q)
{
    std::sort (values.begin(), values.end());
    return values[static_cast<size_t> (q * static_cast<double> (values.size() - 1) + 0.5)];
}
} // namespace interleaved

/** Keeps the whole measurement on one core, the last one this process may use (the first is
    the one the system most often interrupts): moved between cores, subject and baseline met
    different caches and clocks, and the ratio moved between runs. */
inline void pinToOneCore()
{
#if defined(__linux__)
    cpu_set_t allowed;

    if (sched_getaffinity (0, sizeof (allowed), &allowed) != 0)
        return;

    for (int core = CPU_SETSIZE - 1; core >= 0; --core)
    {
        if (CPU_ISSET (static_cast<size_t> (core), &allowed))
        {
            cpu_set_t one;
            CPU_ZERO (&one);
            CPU_SET (static_cast<size_t> (core), &one);
            sched_setaffinity (0, sizeof (one), &one);
            return;
        }
    }
#endif
}

/** Runs both workloads for the given rounds of the given calls each, after a few unmeasured rounds. */
template <typename Subject, typename Baseline>
RatioSummary measureInterleaved (Subject& subject, Baseline& baseline, int rounds, int callsPerRound)
{
    std::vector<double> ratios, subjectTimes, baselineTimes;

    for (int round = -rounds / 10; round < rounds; ++round)
    {
        double s, b;

        if ((round & 1) == 0)
        {
            s = interleaved::timeRound (subject, callsPerRound);
            b = interleaved::timeRound (baseline, callsPerRound);
        }
        else
        {
            b = interleaved::timeRound (baseline, callsPerRound);
            s = interleaved::timeRound (subject, callsPerRound);
        }

        if (round >= 0)
        {
            ratios.push_back (s / b);
            subjectTimes.push_back (s);
            baselineTimes.push_back (b);
        }
    }

    return { interleaved::quantile (ratios, 0.5), interleaved::quantile (ratios, 0.25), interleaved::quantile (ratios, 0.75),
             interleaved::quantile (subjectTimes, 0.5), interleaved::quantile (baselineTimes, 0.5) };
}

/** "subject / baseline: 1.17 (middle half 1.15 to 1.19), goal ..." */
inline void printRatio (const char* label, const RatioSummary& r, const std::string& goal)
{
    std::printf ("%-34s %6.2f  (middle half of rounds %.2f to %.2f)%s%s\n", label, r.median, r.lowerQuartile, r.upperQuartile,
                 goal.empty() ? "" : ", goal ", goal.c_str());
}
