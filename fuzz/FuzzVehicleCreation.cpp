// Cars made by name over mutated settings: the input is split at NUL bytes
// into the car's settings file, the body node's text and five wheel-node
// texts of a small generated car scene (a missing part keeps a working one).
// A car is built or refused with a diagnostic; a built one drives a few
// frames, respawns and leaves its level without fault.
#include "FuzzCommon.h"
#include "engine/NiEngineRegistration.h"
#include "engine/core/NiExtraData.h"
#include "engine/core/NiStream.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskIniFileSystem.h"
#include "level/RaceGameLevel.h"
#include "level/VoskGameObjectPhysics.h"
#include "support/CubeShape.h"
#include "vehicle/core/GlobalVehicleOptions.h"
#include "vehicle/core/Vehicle.h"
#include "vehicle/physics/GOPhysicalVehicle.h"

#include <cstdint>
#include <string>

namespace {

constexpr int kParts = 7;
const char* const kDefaults[kParts] = {"[physics]\nphysicsniffilename=fuzzcar.nif\n",
                                       "[Physics]\nfeed=hull\nmass=1200\n",
                                       "[General]\nType=wheel\n",
                                       "[General]\nType=wheel\n",
                                       "[General]\nType=wheel\n",
                                       "[General]\nType=wheel\n",
                                       "[General]\nType=Wheel\n"};

std::string s_folder;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    NiRegisterEngineClasses();
    s_folder = FuzzDataFolder("vcar", "data/vehicle");
    EditGlobalVehicleOptions() = GlobalVehicleOptions();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string parts[kParts];
    FuzzSplitParts(data, size, kDefaults, kParts, parts);

    // The scene: a body with the body text and five wheel nodes.
    {
        NiPointer<NiNode> root = new NiNode;
        root->SetName("FuzzCar");
        root->AddExtraData(new NiStringExtraData(parts[1].c_str()));
        root->AttachChild(MakeCubeShape(6.0f));
        for (int w = 0; w < 5; ++w) {
            NiPointer<NiNode> wheel = new NiNode;
            wheel->SetName("Wheel");
            wheel->AddExtraData(new NiStringExtraData(parts[2 + w].c_str()));
            wheel->SetTranslate(NiPoint3(w & 1 ? 8.0f : -8.0f, w & 2 ? -12.0f : 12.0f, -1.0f));
            root->AttachChild(wheel);
        }
        NiStream stream;
        stream.InsertObject(root);
        stream.Save(("file:" + s_folder + "/data/vehicle/fuzzcar.nif").c_str());
    }
    FuzzWriteFile(s_folder + "/data/vehicle/fuzz_0.ini", parts[0]);
    CVoskIniFileSystem::CloseFile("data/vehicle/fuzz_0.ini");
    CVoskIniFileSystem::PurgeUnused();

    ResetCollisionFlagAllocators(true);
    ResetVehicleCollisionMask();
    {
        CVoskRCPtr<CRaceGameLevel> level = new CRaceGameLevel(nullptr, 0);
        RegisterVehicleTypes(level.Get());
        auto* type = dynamic_cast<CVehicleType*>(level->FindType(VoskString("Vehicle")));
        FUZZ_CHECK(type != nullptr);
        CVoskGameFrameContext context;
        context.m_pkLevel = level.Get();
        CVehicleType::CCreateArgs args;
        args.m_sCarName = VoskString("fuzz");
        args.m_kPosition = NiPoint3(0, 0, 20);
        CVehicle* car = type->CreateFromArgs(args, context);
        if (car) {
            FUZZ_CHECK(car->GetLevel() == level.Get());
            FUZZ_CHECK(car->GetWheelNodeCount() <= 4);
            level->SetPhysicsEnabled(true);
            car->GetControls().m_fThrottle = 1.0f;
            car->GetControls().m_iGear = 2;
            for (int f = 0; f < 5; ++f) {
                context.m_fTime = f / 60.0f;
                context.m_fDelta = 1.0f / 60.0f;
                level->Update(context);
            }
            car->RequestRespawn(-1, true);
            level->Update(context);
            level->RemoveGameObject(car);
        }
    }
    CVoskIniFileSystem::PurgeUnused();
    return 0;
}
