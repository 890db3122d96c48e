// A whole car made by name as the race makes it: the input is the car's
// settings file, its physics parameter file, its graphics settings and its
// scene file (see fuzzrace::SplitInput), written over the demo car's. The car
// is built or refused with a diagnostic on a ground loaded through the race's
// loading path; a built one drives a few frames at full throttle, respawns
// and leaves the level without fault, its pose always a place.
#include "FuzzRace.h"

#include "CarMaker.h"
#include "engine/core/NiExtraData.h"
#include "engine/core/NiStream.h"
#include "engine/scene/NiNode.h"
#include "support/CubeShape.h"
#include "vehicle/physics/PhysicalVehicle.h"
#include "vehicle/physics/PhysicsDataLibrary.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace {

constexpr const char* kGroundFile = "data/nif/fuzzground.nif";
constexpr const char* kFiles[4] = {"data/vehicle/kestrel_0.ini", "data/vehicle/kestrelphys0.ini",
                                   "data/vehicle/kestrel_graphics.ini", "data/vehicle/kestrel_race.nif"};

// A flat floor of the track's kind, far wider than any drive of a few frames.
void SaveGround()
{
    NiPointer<NiNode> root = new NiNode;
    root->SetName("Scene Root");
    NiPointer<NiNode> floor = new NiNode;
    floor->SetName("GroundFloor");
    floor->AddExtraData(
        new NiStringExtraData("[General]\r\nType=Physics\r\n[Physics]\r\nfeed=box\r\ntype=floor\r\n"));
    floor->AttachChild(MakeCubeShape(1.0f));
    floor->SetScale(2000.0f);
    floor->SetTranslate(NiPoint3(0.0f, 0.0f, -2000.0f));
    root->AttachChild(floor);
    NiStream stream;
    stream.InsertObject(root);
    FUZZ_CHECK(stream.Save((std::string("file:") + kGroundFile).c_str()));
}

bool Finite(const NiPoint3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzrace::SetUpDataSet("car", &SaveGround);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string parts[4];
    fuzzrace::SplitInput(data, size, parts);
    DestroyPhysicsDataLibrary();
    CVoskIniFileSystem::PurgeUnused();
    for (int i = 0; i < 4; ++i)
        fuzzrace::WriteDataFile(kFiles[i], parts[i]);
    ResetCollisionFlagAllocators(true);
    ResetVehicleCollisionMask();
    std::unique_ptr<HeadlessRace> race = fuzzrace::StartRace(kGroundFile, content::kTrackIniFile, nullptr);
    FUZZ_CHECK(race != nullptr);
    CRaceGameLevel* level = race->GetRaceLevel();
    auto* type = dynamic_cast<CVehicleType*>(level->FindType(VoskString("Vehicle")));
    FUZZ_CHECK(type != nullptr);
    CVehicleType::CCreateArgs args;
    args.m_sCarName = VoskString(content::kCarName);
    args.m_kPosition = NiPoint3(0.0f, 0.0f, 10.0f);
    CVoskGameFrameContext context;
    context.m_pkLevel = level;
    if (CVehicle* car = type->CreateFromArgs(args, context)) {
        FUZZ_CHECK(car->GetWheelNodeCount() <= 4);
        car->GetControls().m_fThrottle = 1.0f;
        car->GetControls().m_iGear = 2;
        CVoskGameObjectWeak alive(car);
        for (int frame = 0; frame < 30 && race->Frame(); ++frame) {
            // No non-finite value reaches the car's node.
            if (auto* still = dynamic_cast<CVehicle*>(alive.Get()); still && still->GetNode())
                FUZZ_CHECK(Finite(still->GetNode()->GetWorldTranslate()));
        }
        if (auto* still = dynamic_cast<CVehicle*>(alive.Get())) {
            still->RequestRespawn(-1, true);
            race->Frame();
        }
        if (auto* still = dynamic_cast<CVehicle*>(alive.Get())) {
            level->RemoveGameObject(still);
            race->Frame();
        }
    }
    race->Leave();
    FUZZ_CHECK(race->HasEnded());
    race.reset();
    DestroyPhysicsDataLibrary();
    CVoskIniFileSystem::PurgeUnused();
    return 0;
}
