// A car's effect placeholders scanned over mutated input: split at NUL bytes
// into the update-state settings file, the texts of the nodes of a small
// generated car model (body, particle systems, a corona, a siren, a node
// below the figure's skeleton, a wheel's system) and a script of frame
// inputs. The adapters made are attached to a car that then runs a hundred
// frames of surfaces, skidding, damage and cameras near and far, and leaves
// its level without fault.
#include "FuzzCommon.h"

#include "app/scene/VoskNiScene.h"
#include "effects/ParticleSystemType.h"
#include "effects/VoskGameObjectCorona.h"
#include "engine/NiEngineRegistration.h"
#include "engine/core/NiExtraData.h"
#include "engine/render/NiCamera.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskIniFileSystem.h"
#include "level/RaceGameLevel.h"
#include "support/CubeShape.h"
#include "vehicle/core/GlobalVehicleOptions.h"
#include "vehicle/core/Vehicle.h"
#include "vehicle/graphics/GOSirene.h"
#include "vehicle/graphics/GraphicalVehicle.h"
#include "vehicle/graphics/VehicleSFXAdapter.h"
#include "vehicle/graphics/VehicleUpdateState.h"

#include <cstdint>
#include <string>

namespace {

constexpr int kParts = 9;
const char* const kDefaults[kParts] = {
    "[distances]\nLow=50\nMax=400\n[switches]\nShadow=medium\nEffects=max\n",
    "[General]\nType=none\nprocessChilds=1\n",
    ("[General]\nType=ParticleSystem\nisSFX=1\nsfxname=skidsmoke\nprocessChilds=1\n[ParticleSystem]\n"
     "MaximumNumber=20\n"),
    "[General]\nType=Corona\nisSFX=1\nsfxname=brakelight\n",
    "[General]\nType=Sirene\nisSFX=1\n[sirene]\nsound=none\n",
    "[General]\nType=ParticleSystem\nisSFX=1\nsfxname=enginesmoke\nmovetoroot=0\n",
    "[General]\nType=Corona\nisSFX=1\nsfxname=headlight\n",
    "[General]\nType=ParticleSystem\nisSFX=1\nsfxname=tarmac\n[ParticleSystem]\nLayerCount=1\n",
    "\x01\x02\x03\x04\x05\x06\x07\x08"};
const char* const kCullingNames[] = {"Windows", "textured stuff", "Wheel left front", "shadowquad"};

std::string s_folder;

NiNode* EffectScanNode(const char* name, const std::string& text, NiNode* parent)
{
    auto* node = new NiNode;
    node->SetName(name);
    if (!text.empty())
        node->AddExtraData(new NiStringExtraData(text.c_str()));
    parent->AttachChild(node);
    return node;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    NiRegisterEngineClasses();
    s_folder = FuzzDataFolder("effect-scan", "data/vehicle");
    EditGlobalVehicleOptions() = GlobalVehicleOptions();
    EditGlobalVehicleOptions().m_bParticleSystems = true;
    EditGlobalVehicleOptions().m_bSurfaceDetection = true;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 16384)
        return 0;
    std::string parts[kParts];
    FuzzSplitParts(data, size, kDefaults, kParts, parts);
    FuzzWriteFile(s_folder + "/data/vehicle/UpdateStateSettings.ini", parts[0]);
    CVoskIniFileSystem::CloseFile("data/vehicle/UpdateStateSettings.ini");
    CVoskIniFileSystem::PurgeUnused();
    CVehicleUpdateStateSettings::Set(nullptr);
    {
        CVoskRCPtr<CRaceGameLevel> level = new CRaceGameLevel(nullptr, 0);
        NiPointer<NiNode> root = new NiNode;
        CVoskRCPtr<CVoskNiScene> scene(new CVoskNiScene);
        scene->SetRoot(root);
        level->SetScene(scene.Get());
        RegisterVehicleTypes(level.Get());
        RegisterGraphicalVehicleType(level.Get());
        RegisterSireneType(level.Get());
        level->RegisterGameObjectType(new CVoskGameObjectCoronaType);
        level->RegisterGameObjectType(new CParticleSystemType);

        // The model: a body holding the placeholders, a skeleton, named parts.
        NiNode* model = EffectScanNode("FUZZCAR", "", root);
        NiNode* body = EffectScanNode("Body", parts[1], model);
        body->AttachChild(MakeCubeShape(4.0f));
        NiNode* smoke = EffectScanNode("smoke", parts[2], body);
        EffectScanNode("engine", parts[5], smoke);
        EffectScanNode("flare", parts[3], body);
        NiNode* siren = EffectScanNode("siren", parts[4], body);
        EffectScanNode("siren step", "[General]\nType=Corona\n[sirene]\nid=1\n", siren);
        EffectScanNode("hidden", parts[6], EffectScanNode("BIP01", "", model));
        for (const char* name : kCullingNames)
            EffectScanNode(name, "", body)->AttachChild(MakeCubeShape(1.0f));
        NiPointer<NiNode> wheelPlaceholder = new NiNode;
        wheelPlaceholder->SetName("PARTSYS RR");
        wheelPlaceholder->AddExtraData(new NiStringExtraData(parts[7].c_str()));
        root->Update(0.0f, true);

        CVoskGameFrameContext context;
        context.m_pkLevel = level.Get();
        auto* car = new CVehicle(VoskString("fuzzcar"), nullptr);
        car->SetNode(model, 1);
        level->AddGameObject(car);
        auto* graphics = dynamic_cast<CVoskGameObjectGraphicalVehicle*>(
            level->FindType(VoskString("GraphicVehicle"))->CreateInstance(VoskString("g")));
        FUZZ_CHECK(graphics != nullptr);
        level->AddGameObject(graphics);
        VehicleSFXAdapterList& adapters = graphics->GetAdapters();
        CollectSFXAdapters(adapters, model, model, nullptr, SVehicleWheelRecord(), level.Get(), nullptr);
        SVehicleWheelRecord rear;
        rear.m_iContext = 0;
        rear.m_iWheel = 3;
        CollectSFXAdapters(adapters, model, wheelPlaceholder, nullptr, rear, level.Get(), nullptr);
        for (std::uint32_t i = 0; i < adapters.GetSize(); ++i) {
            FUZZ_CHECK(adapters[i].IsValid());
            FUZZ_CHECK(adapters[i]->GetKind() >= 0 && adapters[i]->GetKind() <= VNK_NONE);
            FUZZ_CHECK(adapters[i]->GetWheelRecord().m_iWheel >= -1 &&
                       adapters[i]->GetWheelRecord().m_iWheel <= 3);
        }
        car->Initialize(graphics);
        car->EnableDamage();

        NiPointer<NiCamera> near = new NiCamera;
        NiPointer<NiCamera> far = new NiCamera;
        const std::string& script = parts[8];
        for (int f = 0; f < 100; ++f) {
            const std::uint8_t b = script.empty() ? 0 : static_cast<std::uint8_t>(script[f % script.size()]);
            context.m_fTime = f * 0.05f;
            context.m_fDelta = (b & 0x80) ? 0.0f : 0.05f;
            for (std::int32_t w = 0; w < 4; ++w) {
                graphics->SetWheelFlag(graphics->m_aucSkid, w, (b >> w) & 1);
                graphics->SetWheelFlag(graphics->m_aucWater, w, (b >> (w + 1)) & 1);
            }
            car->SetInDust((b & 0x20) != 0);
            car->GetDamage()->m_fDamage = static_cast<float>(b & 0x0F) / 15.0f;
            car->GetControlRecord().m_fTurboAmount = (b & 0x40) ? 1.0f : 0.0f;
            car->Update(context);
            near->SetTranslate(NiPoint3(static_cast<float>(b) * 4.0f, 0, 0));
            near->SetLODAdjust(static_cast<float>(b & 7) - 1.0f);
            near->Update(0.0f, false);
            far->SetTranslate(NiPoint3(0, 5000.0f, 0));
            far->Update(0.0f, false);
            car->OnVisible(model, near);
            if (b & 0x10)
                car->OnVisible(model, far);
            level->Update(context);
            CVehicleUpdateState* state = car->GetUpdateState();
            FUZZ_CHECK(state != nullptr);
            FUZZ_CHECK(state->GetLevel() >= 0 && state->GetLevel() <= 5);
        }
        // The car goes first: its effects keep running without it.
        level->RemoveGameObject(car);
        for (int f = 100; f < 105; ++f) {
            context.m_fTime = f * 0.05f;
            level->Update(context);
        }
        level->RemoveGameObject(graphics);
    }
    CVehicleUpdateStateSettings::Set(nullptr);
    CVoskIniFileSystem::PurgeUnused();
    return 0;
}
