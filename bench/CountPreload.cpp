// Loaded (LD_PRELOAD) into the benchmark programs that the speed check counts
// under callgrind. The vector-math library that FFmpeg's image codecs pull in
// measures its timer's resolution when it is loaded, with RDTSCP, which
// callgrind cannot run: every program linking FFmpeg would die before main.
// The measurement is answered here instead; nothing the benchmarks count uses
// that timer.
#include <cstdint>

namespace hwy::platform {

__attribute__((visibility("default"))) std::uint64_t TimerResolution() { return 1; }

} // namespace hwy::platform
