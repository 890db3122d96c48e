// The main of benchmark programs that print a legend first: what their figures
// count and the reference they are measured against.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>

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
