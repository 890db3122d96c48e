// Time to make the whole demo data set (settings, fonts, textures, sounds,
// videos, scenes and the archive) into a fresh folder, as `make data` does.
// Goal: under 10 s, so that `make run` stays quick.
#include "../BenchMain.h"
#include "DataSet.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

void BM_MakeDataSet(benchmark::State& state)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "korvu-bench-content";
    std::string error;
    for (auto _ : state) {
        if (!content::MakeDataSet(dir.string(), error)) {
            state.SkipWithError(("data set not made: " + error).c_str());
            break;
        }
    }
    std::uintmax_t bytes = 0;
    for (const std::string& file : content::ListDataFiles(dir.string()))
        bytes += std::filesystem::file_size(dir / file);
    state.counters["data_bytes"] = static_cast<double>(bytes);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_MakeDataSet)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithLegend(argc, argv,
                                   "Content maker: wall time to make the whole demo data set.\n"
                                   "Reference: goal under 10000 ms per data set.\n");
}
