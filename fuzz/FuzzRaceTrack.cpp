// A whole track through the race's loading path: the input is the track's
// settings file and its scene file (see fuzzrace::SplitInput), written over
// the demo track's; the race loads with physics on or is refused with a
// reason, and a loaded one plays a few frames with the player's demo car
// under the test driver and the second demo car at full throttle, then ends.
#include "FuzzRace.h"

#include "CarMaker.h"
#include "level/VoskWaypointSystem.h"
#include "race/control/RaceStandInCar.h"
#include "vehicle/physics/PhysicsDataLibrary.h"

#include <cstdint>
#include <string>

namespace {

constexpr const char* kSceneFile = "data/nif/fuzztrack.nif";
constexpr const char* kIniFile = "data/ini/fuzztrack.ini";

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzrace::SetUpDataSet("track");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string parts[2];
    fuzzrace::SplitInput(data, size, parts);
    fuzzrace::WriteDataFile(kIniFile, parts[0]);
    fuzzrace::WriteDataFile(kSceneFile, parts[1]);
    ResetCollisionFlagAllocators(true);
    ResetVehicleCollisionMask();
    if (std::unique_ptr<HeadlessRace> race =
            fuzzrace::StartRace(kSceneFile, kIniFile, content::kCarModelFile)) {
        CRaceGameLevel* level = race->GetRaceLevel();
        FUZZ_CHECK(level->GetSceneRoot() != nullptr);
        // A second car, made by name as the race makes its cars, beside the
        // player's on the track's first waypoint (the origin without one).
        if (auto* type = dynamic_cast<CVehicleType*>(level->FindType(VoskString("Vehicle")))) {
            CVehicleType::CCreateArgs args;
            args.m_sCarName = VoskString(content::kSecondCarName);
            CVoskWaypointSystem* waypoints = level->GetWaypointSystem();
            CRaceStandInCar::PoseOnWaypoint(waypoints && waypoints->GetCount() ? waypoints->GetAt(0)
                                                                               : nullptr,
                                            6.0f, args.m_kPosition, args.m_kRotation);
            args.m_kPosition.x += 30.0f;
            CVoskGameFrameContext context;
            context.m_pkLevel = level;
            if (CVehicle* car = type->CreateFromArgs(args, context)) {
                car->GetControls().m_fThrottle = 1.0f;
                car->GetControls().m_iGear = 2;
            }
        }
        for (int frame = 0; frame < 20 && race->Frame(); ++frame) {
        }
        race->Leave();
        FUZZ_CHECK(race->HasEnded());
    }
    DestroyPhysicsDataLibrary();
    CVoskIniFileSystem::PurgeUnused();
    return 0;
}
