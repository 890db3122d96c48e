// The vehicle parameter library over a mutated car file: "metaphysics.ini"
// lists one car with two levels, both read from the fuzzed file; every
// template value handed on is a number.
#include "FuzzCommon.h"
#include "engine/core/VoskNiFileCreator.h"
#include "foundation/VoskFileProvider.h"
#include "foundation/VoskIniFileSystem.h"
#include "foundation/VoskVfs.h"
#include "vehicle/physics/PhysicsDataLibrary.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

void Write(const std::filesystem::path& path, const char* data, std::size_t size)
{
    std::ofstream(path, std::ios::binary).write(data, static_cast<std::streamsize>(size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::filesystem::path root = [] {
        const auto dir =
            std::filesystem::temp_directory_path() / ("korvu-fuzz-cars-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "data" / "vehicle");
        std::filesystem::current_path(dir);
        VoskPushFileProvider(new CVoskNiFileCreator);
        VfsAddPrefixDirectory("file:", "./");
        const std::string meta =
            "[VEHICLES]\ncount=1\n0=Car\n[Car]\nnumupgrades=2\nupgrade0=car.ini\nupgrade1=car.ini\n";
        Write(dir / "data" / "vehicle" / "metaphysics.ini", meta.data(), meta.size());
        return dir;
    }();
    Write(root / "data" / "vehicle" / "car.ini", reinterpret_cast<const char*>(data), size);
    CVoskIniFileSystem::CloseFile("data/vehicle/car.ini");
    CVoskIniFileSystem::PurgeUnused();
    CPhysicsDataLibrary* library = CPhysicsDataLibrary::GetOrCreate();
    if (CPhysicsDataSet* set = library->FindSet("Car"))
        for (std::uint32_t level = 0; level < set->GetTemplateCount(); ++level)
            if (const CPhysicalVehicleTemplate* t = set->GetTemplate(static_cast<std::int32_t>(level))) {
                FUZZ_CHECK(std::isfinite(t->m_fMass) && t->m_fMass > 0.0f);
                FUZZ_CHECK(std::isfinite(t->m_fMaxRPM) && t->m_fMaxRPM > 0.0f);
                FUZZ_CHECK(t->m_iGearCount >= 0 && t->m_iGearCount <= CPhysicalVehicleTemplate::kMaxGears);
            }
    DestroyPhysicsDataLibrary();
    return 0;
}
