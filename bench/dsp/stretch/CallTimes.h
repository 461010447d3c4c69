#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace vendril::bench
{
/** The times of an engine's process calls in a benchmark loop, for the counters that bound a
    block's worst case: the longest call (a block that completes a vocoder frame does all of the
    frame's work) beside the share of real time. The first call, which also primes the engine, is
    counted apart from the calls of the running stream. */
class CallTimes
{
public:
    /** Runs the call and records its duration. */
    template <typename Call>
    void time (Call&& call)
    {
        const auto start = std::chrono::steady_clock::now();
        call();
        const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

        if (first < 0.0)
            first = seconds;
        else
            longest = std::max (longest, seconds);

        total += seconds;
    }

    /** Sets percentOfRealTime, firstCallUs, longestCallUs and longestCallPercentOfBlock for
        blocks of blockSeconds each. */
    void report (benchmark::State& state, double blockSeconds) const
    {
        state.counters["percentOfRealTime"] = 100.0 * total / (static_cast<double> (state.iterations()) * blockSeconds);
        state.counters["firstCallUs"] = first * 1.0e6;
        state.counters["longestCallUs"] = longest * 1.0e6;
        state.counters["longestCallPercentOfBlock"] = 100.0 * longest / blockSeconds;
    }

private:
    double first = -1.0, longest = 0.0, total = 0.0;
};
} // namespace vendril::bench
