// Scratch folders of benchmark programs: each process's own, so that two runs
// of the benchmarks at once (two clones checked on one machine) never write
// into or remove each other's files.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

// NAME-PID under the system's temporary folder, removed with everything
// below it when the program ends.
inline std::filesystem::path BenchScratchPath(const std::string& name)
{
    struct SRemovedAtExit {
        std::vector<std::filesystem::path> paths;
        ~SRemovedAtExit()
        {
            for (const std::filesystem::path& path : paths) {
                std::error_code ignored;
                std::filesystem::remove_all(path, ignored);
            }
        }
    };
    static SRemovedAtExit removed;
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
    if (std::find(removed.paths.begin(), removed.paths.end(), path) == removed.paths.end())
        removed.paths.push_back(path);
    return path;
}
