// Shared pieces of the menu benchmarks, drawing or not: the application
// frame whose clock the benchmark runs, and the run of the benchmarks over
// data the content maker writes into a folder of the run's own.
#pragma once

#include "../../tests/support/FixedClockApp.h"
#include "ContentWriters.h"

#include "app/scene/SceneClassRegistration.h"
#include "engine/NiEngineRegistration.h"
#include "engine/core/VoskNiFileCreator.h"
#include "foundation/VoskFileProvider.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <unistd.h>

namespace menu_bench {

using BenchApp = FixedClockApp;

// Makes a new folder named after name, the current folder and the content
// maker's mounted output while the run lasts; write puts the run's data
// there (when it fails, its error is printed and nothing runs), then run
// runs the benchmarks. The folder is removed again; run's result is returned.
inline int RunInDataFolder(const char* name, const std::function<bool(std::string& error)>& write,
                           const std::function<int()>& run)
{
    NiRegisterEngineClasses();
    RegisterSceneFileClasses();
    VoskPushFileProvider(new CVoskNiFileCreator);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    content::MountOutput(folder.string());
    std::string error;
    int result = 1;
    if (write(error))
        result = run();
    else
        std::printf("cannot write the data: %s\n", error.c_str());
    content::UnmountOutput();
    std::filesystem::current_path("/");
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return result;
}

} // namespace menu_bench
