// Whether the speed check is counting this program's instructions: it runs
// the program under callgrind with KORVU_BENCH_COUNT set. A counted benchmark
// does fewer frames or items of the same work, since the count per item is
// steady after a few and callgrind runs some fifty times slower than the
// processor; the timed figures keep their full size.
#pragma once

#include <cstdlib>

inline bool BenchCounting()
{
    static const bool counting = std::getenv("KORVU_BENCH_COUNT") != nullptr;
    return counting;
}

// `timed` normally, `counted` under the instruction count.
template <class T>
T BenchWork(T timed, T counted)
{
    return BenchCounting() ? counted : timed;
}
