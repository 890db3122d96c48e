// The engine-sound loader over mutated engine-sound files: a load either
// succeeds or fails with a message, and updates of a loaded set stay in range.
#include "FuzzCommon.h"
#include "foundation/VoskIniFileSystem.h"
#include "vehicle/physics/VoskCarSoundLayerSet.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = (std::filesystem::temp_directory_path() /
                                     ("korvu-fuzz-engine-" + std::to_string(::getpid()) + ".ini"))
                                        .string();
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    CVoskIniFileSystem::CloseFile(path.c_str());
    CVoskCarSoundLayerSet set;
    const bool loaded = set.Load(path.c_str(), true, 0);
    FUZZ_CHECK(loaded || !CVoskCarSoundLayerSet::GetLastError().IsEmpty());
    if (loaded) {
        set.Start();
        for (std::int32_t gear : {-1, 0, 3, 1000})
            for (std::int32_t speed : {INT32_MIN, -1, 0, 2500, 9000, INT32_MAX}) {
                set.Update(gear, speed, (speed & 1) != 0);
                FUZZ_CHECK(set.GetPreviousSpeedPercentage() >= 0 && set.GetPreviousSpeedPercentage() <= 100);
            }
        // A second load of the same file reads in place.
        (void)set.Load(path.c_str(), true, 0);
    }
    return 0;
}
