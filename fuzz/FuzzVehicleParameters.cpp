// The vehicle parameter library over a mutated car file: "metaphysics.ini"
// lists one car with two levels, both read from the fuzzed file; every
// template value handed on is a number, and a car built from each template
// drives on a ground box without leaving finite space.
#include "FuzzCommon.h"
#include "engine/core/VoskNiFileCreator.h"
#include "foundation/VoskFileProvider.h"
#include "foundation/VoskIniFileSystem.h"
#include "foundation/VoskVfs.h"
#include "physics/PhysicalSurface.h"
#include "physics/PhysicalWorldManager.h"
#include "vehicle/physics/PhysicalVehicle.h"
#include "vehicle/physics/PhysicalVehicleTemplate.h"
#include "vehicle/physics/PhysicsDataLibrary.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// The stream is a temporary, so it is flushed and closed at the end of the statement; the text is
// on disk before the caller has it parsed. Binary mode keeps the fuzzed bytes as they are.
void Write(const std::filesystem::path& path, const char* data, std::size_t size)
{
    std::ofstream(path, std::ios::binary).write(data, static_cast<std::streamsize>(size));
}

// Builds a car of the template on a ground box, drives it for half a second
// and checks that its pose stays a place.
void DriveCar(const CPhysicalVehicleTemplate& values)
{
    // Static because each world gets its address through RegisterCreator; the one creator outlives
    // every world made here.
    static CCommonCreator<CPhysicalObject, CPhysicalVehicle> s_kCreator{VoskString("VehicleObject")};
    CPhysicalWorldManager world;
    FUZZ_CHECK(world.SetUp(1.0f / 60.0f));
    world.SetGravity(0.0f, 0.0f, -9.81f);
    CPhysicalObjectTemplate ground;
    ground.m_pkSurface =
        world.BuildCompactSurface(VoskString("ground"), 0, NiPoint3(4000, 4000, 20), NiPoint3(1, 1, 1));
    ground.m_bUnmovable = true;
    ground.m_bCollisionDetection = true;
    world.CreateObject("MapObject", ground, NiPoint3(0, 0, -10));
    CPhysicalVehicleTemplate t;
    // The library's template is const, so the car is built from a copy. The surface, flags and
    // wheels are set after the copy, so nothing it brings along can replace them.
    CPhysicalVehicleTemplate::CopyVehicleData(&t, &values);
    t.m_pkSurface =
        world.BuildCompactSurface(VoskString("chassis"), 0, NiPoint3(16, 30, 4), NiPoint3(1, 1, 1));
    t.m_bCollisionDetection = true;
    t.m_bStartActive = true;
    const NiPoint3 wheels[4] = {NiPoint3(-14, 22, -3), NiPoint3(14, 22, -3), NiPoint3(-14, -22, -3),
                                NiPoint3(14, -22, -3)};
    // The wheels are balls of radius 5.5 whatever the file says. With the car placed at 12 and the
    // wheel centres at -3, the lowest wheel point starts at 12 - 3 - 5.5 = 3.5.
    for (int i = 0; i < 4; ++i) {
        t.m_akWheelTemplates[i].m_bIsBall = true;
        t.m_akWheelTemplates[i].m_fBallRadius = 5.5f;
        t.m_akWheelPositions[i] = wheels[i];
    }
    world.RegisterCreator(&s_kCreator);
    auto* car = static_cast<CPhysicalVehicle*>(world.AddObject("VehicleObject"));
    // A template that cannot be built is an accepted outcome: the drive is skipped and Shutdown
    // still runs.
    if (car && car->BuildFromTemplate(t, NiPoint3(0, 0, 12))) {
        SVehicleControls controls;
        controls.m_fThrottle = 1.0f;
        controls.m_fSteering = 0.3f;
        for (int step = 0; step < 30; ++step) {
            car->UpdateDriving(controls, 1.0f / 60.0f);
            world.Simulate(1.0f / 60.0f);
        }
        car->FetchMotionState();
        const NiPoint3& p = car->GetPosition();
        FUZZ_CHECK(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    }
    world.Shutdown();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Set up once, on the first input, and kept for the whole process. The process id gives
    // parallel runs a folder each, and the "./" prefix works because the working directory has
    // moved there.
    static const std::filesystem::path root = [] {
        const auto dir =
            std::filesystem::temp_directory_path() / ("korvu-fuzz-cars-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "data" / "vehicle");
        std::filesystem::current_path(dir);
        VoskPushFileProvider(new CVoskNiFileCreator);
        VfsAddPrefixDirectory("file:", "./");
        // Both levels name car.ini, so one input feeds two templates.
        const std::string meta =
            "[VEHICLES]\ncount=1\n0=Car\n[Car]\nnumupgrades=2\nupgrade0=car.ini\nupgrade1=car.ini\n";
        Write(dir / "data" / "vehicle" / "metaphysics.ini", meta.data(), meta.size());
        return dir;
    }();
    Write(root / "data" / "vehicle" / "car.ini", reinterpret_cast<const char*>(data), size);
    // The file has just changed under the same name, so the ini system has to let go of any text
    // it holds from the previous input.
    CVoskIniFileSystem::CloseFile("data/vehicle/car.ini");
    CVoskIniFileSystem::PurgeUnused();
    CPhysicsDataLibrary* library = CPhysicsDataLibrary::GetOrCreate();
    if (CPhysicsDataSet* set = library->FindSet("Car"))
        for (std::uint32_t level = 0; level < set->GetTemplateCount(); ++level)
            if (const CPhysicalVehicleTemplate* t = set->GetTemplate(static_cast<std::int32_t>(level))) {
                // NaN fails both halves of this check; infinity passes the comparison with zero
                // and is stopped by isfinite.
                FUZZ_CHECK(std::isfinite(t->m_fMass) && t->m_fMass > 0.0f);
                FUZZ_CHECK(std::isfinite(t->m_fMaxRPM) && t->m_fMaxRPM > 0.0f);
                FUZZ_CHECK(t->m_iGearCount >= 0 && t->m_iGearCount <= CPhysicalVehicleTemplate::kMaxGears);
                DriveCar(*t);
            }
    // The next input makes a new library; a kept one would still hold the templates of this input.
    DestroyPhysicsDataLibrary();
    return 0;
}
