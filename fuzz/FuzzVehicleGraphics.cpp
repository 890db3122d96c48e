// Graphical vehicles built over mutated input: split at NUL bytes into the
// car's graphics settings file, the texts of the four wheel nodes, of two
// glowing nodes, of the body (the shadow node's parent) and of an effect
// placeholder of a small generated car model. The car is built or refused;
// a built one takes light states, effect inputs, wheel placements, its car
// light and a colour set, and leaves its level without fault.
#include "FuzzVehicle.h"

#include "app/scene/VoskNiScene.h"
#include "engine/NiEngineRegistration.h"
#include "engine/core/NiExtraData.h"
#include "engine/core/NiStream.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiTextureEffect.h"
#include "engine/scene/NiTexturingProperty.h"
#include "engine/texture/NiSourceTexture.h"
#include "foundation/VoskIniFileSystem.h"
#include "level/RaceGameLevel.h"
#include "support/CubeShape.h"
#include "vehicle/core/GlobalVehicleOptions.h"
#include "vehicle/core/Vehicle.h"
#include "vehicle/graphics/GraphicalVehicle.h"
#include "vehicle/physics/GlowableObject.h"
#include "vehicle/physics/PhysicalVehicle.h"

#include <cstdint>
#include <string>

namespace {

// Part 0 is the settings file, 1 to 4 the wheels, 5 and 6 the lamps, 7 the body and 8 the effect
// placeholder. The loops below address them as 1 + w and 5 + g.
constexpr int kParts = 9;
// The first entry joins several adjacent literals, one of them broken inside a key, so count= and
// 1 become count=1. Its lodfilename and lodnodename must match the file saved below and the name
// of the model's root, or the default car would not find its model.
const char* const kDefaults[kParts] = {
    "[lod_0]\nlodfilename=fuzzgv.nif\nlodnodename=FUZZ\n[colorsets]\nsetcount=2\n[colorset_0]\narraycount=1\n"
    "color_1=255,0,0\n[colorset_1]\narraycount=1\n[Wheels]\nWheelSizeFactor=2\n[wheelparticlesystems]\ncount="
    "1\n"
    "particlesystem_0=s\n[s]\ninifile=smoke.ini\nWheels=RR,1\n",
    "[General]\nType=graphicalwheel\n[wheel]\noffsetfromphysics=0,0,1\n",
    "[General]\nType=graphicalwheel\n",
    "[General]\nType=graphicalwheel\n",
    "[General]\nType=graphicalwheel\n",
    "[general]\nglowable=1\n",
    "[general]\nglowable=1\n[glowobject]\nlightname=headlight\n",
    "[Lighting]\nShadowType=Quad\nMaxNumShadows=1\n",
    "[General]\nType=ParticleSystem\nisSFX=1\nsfxname=skidsmoke\n"};
// The order matches the bits used for placement below: bit 0 selects right, bit 1 selects rear.
const char* const kWheelNames[4] = {"wheel left front", "wheel right front", "wheel left rear",
                                    "wheel right rear"};

std::string s_folder;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    s_folder = FuzzVehicleInitialize("gv");
    // Set after the shared initialisation, which resets the options.
    EditGlobalVehicleOptions().m_bCleanupEnvMaps = true;
    EditGlobalVehicleOptions().m_bSkipCulling = true;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 16384)
        return 0;
    std::string parts[kParts];
    FuzzSplitParts(data, size, kDefaults, kParts, parts);

    // The model: wheels, glowing lamps, a body with a shadow node and a
    // chrome effect, an effect placeholder, empty nodes.
    {
        // These nodes live only until the file is saved; the car gets its model from the file,
        // through the settings.
        NiPointer<NiNode> model = new NiNode;
        model->SetName("FUZZ");
        for (int w = 0; w < 4; ++w) {
            NiNode* wheel = FuzzTextNode(kWheelNames[w], parts[1 + w], model);
            // Wheel 2, the left rear, lands at (-8, -12, -1), and wheel 1, the right front, at (8,
            // 12, -1).
            wheel->SetTranslate(NiPoint3(w & 1 ? 8.0f : -8.0f, w & 2 ? -12.0f : 12.0f, -1.0f));
            wheel->AttachChild(MakeCubeShape(2.0f));
        }
        for (int g = 0; g < 2; ++g) {
            FuzzTextNode(g ? "lamp" : "brakelight", parts[5 + g], model)->AttachChild(FuzzLampShape());
        }
        NiNode* body = FuzzTextNode("Body", parts[7], model);
        body->AttachChild(MakeCubeShape(6.0f));
        FuzzTextNode("shadownode", "", body);
        auto* chrome = new NiTextureEffect;
        chrome->SetName("Chrome");
        body->AttachChild(chrome);
        chrome->AttachAffectedNode(body);
        FuzzTextNode("skidsmoke", parts[8], model);
        // The inner call runs first, giving a holder whose only child has neither text nor
        // children.
        FuzzTextNode("empty", "", FuzzTextNode("holder", "", model));
        NiStream stream;
        stream.InsertObject(model);
        stream.Save(("file:" + s_folder + "/data/vehicle/fuzzgv.nif").c_str());
    }
    FuzzWriteFile(s_folder + "/data/vehicle/fuzz_g.ini", parts[0]);
    // The path is the same for every input, so the cached copy must go before Open reads the new
    // text.
    CVoskIniFileSystem::CloseFile("data/vehicle/fuzz_g.ini");
    CVoskIniFileSystem::PurgeUnused();

    {
        NiPointer<NiNode> root = new NiNode;
        CVoskRCPtr<CRaceGameLevel> level = FuzzVehicleLevel(root);
        CVoskGameFrameContext context;
        context.m_pkLevel = level.Get();
        CVoskRCPtr<CVoskIniFile> settings = CVoskIniFileSystem::Open("data/vehicle/fuzz_g.ini");
        CVoskGameObjectGraphicalVehicleType::CArgs args;
        args.m_pkSettings = settings.Get();
        args.m_pkParentNode = root;
        args.m_sCarName = VoskString("FUZZ");
        args.m_iRole = 1;
        CVoskGameObjectGraphicalVehicle* car =
            CVoskGameObjectGraphicalVehicleType::CreateFromLevel(context, args);
        // Null fails the run whatever the settings say, so the code below uses the car without
        // testing it.
        FUZZ_CHECK(car != nullptr);
        level->AddGameObject(car);
        FUZZ_CHECK(car->GetLODInfo().m_aWheels.size() <= 4);
        // Wheel texts are mutated, so an index may be -1, but it must never go past the four
        // wheels.
        for (const GraphicalWheel& wheel : car->GetLODInfo().m_aWheels)
            FUZZ_CHECK(wheel.GetWheelIndex() >= -1 && wheel.GetWheelIndex() <= 3);
        FUZZ_CHECK(car->GetColorSetCount() <= CVoskGameObjectGraphicalVehicle::kMaxColorSets);

        SVehicleControlsSimple controls;
        InitVehicleControls(controls);
        VehicleWheelState state;
        for (int f = 0; f < 4; ++f) {
            context.m_fTime = f * 0.05f;
            context.m_fDelta = 0.05f;
            // The brake is on in frames 1 and 3, and gear 0 is used in frame 2 only. The states
            // are derived from the controls first and then applied.
            controls.m_fBrake = (f & 1) ? 1.0f : 0.0f;
            controls.m_iGear = f == 2 ? 0 : 2;
            car->SetLightStatesFromControls(controls);
            car->ApplyLightStates();
            car->m_fStrongestImpact = 0.1f * f;
            // The effect inputs are written directly, so the change flag is raised by hand before
            // the adapters are updated.
            car->m_ucEffectInputsChanged = 1;
            // The frame number serves as the wheel index, so the loop must not exceed four frames.
            // The flags add up: by frame 2, wheels 0 to 2 are in water.
            car->SetWheelFlag(car->m_aucWater, f, true);
            car->UpdateEffectAdapters();
            state.m_fSpin = 3.0f * f;
            for (GraphicalWheel& wheel : car->GetLODInfo().m_aWheels)
                wheel.Update(NiPoint3(0, 0, 0), NiMatrix3::IDENTITY, state, car->GetRootNode(), context);
            car->UpdateLighting(nullptr, true, context);
            car->UpdateShadows(f != 1, context);
            // The indices run from -1 to 2. With the two default sets, 0 and 1 exist while -1 and
            // 2 lie outside, so both ends of the range are tried.
            car->ApplyColorSet(f - 1);
            level->Update(context);
        }
        // The car leaves while the level still exists, and its pointer is not used afterwards.
        level->RemoveGameObject(car);
    }
    // The settings pointer ended with the block above, so the ini file is no longer held here and
    // can be purged.
    CVoskIniFileSystem::PurgeUnused();
    return 0;
}
