// The main of benchmark programs that print a legend first: what their figures
// count and the reference they are measured against; and the processor-time
// clock their timings use.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>

// The calling thread's processor time (seconds): work run on this thread
// alone is disturbed far less by a busy machine than the wall clock.
inline double BenchThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// Prints the legend, then runs the benchmarks the command line selects.
inline int RunBenchmarksWithLegend(int argc, char** argv, const char* legend)
{
    std::fputs(legend, stdout);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
