// A car's effect placeholders scanned over mutated input: split at NUL bytes
// into the update-state settings file, the texts of the nodes of a small
// generated car model (body, particle systems, a corona, a siren, a node
// below the figure's skeleton, a wheel's system), a script of frame inputs,
// the siren's second step and lamp, an animated part and the driver figure's
// ranges. The adapters made are attached to a car that then runs a hundred
// frames of surfaces, skidding, damage, the siren switched on and off, the
// figure turning and the part playing, and cameras near and far, and leaves
// its level without fault.
#include "FuzzVehicle.h"

#include "app/scene/VoskNiScene.h"
#include "effects/ParticleSystemType.h"
#include "effects/VoskGameObjectCorona.h"
#include "engine/NiEngineRegistration.h"
#include "engine/animation/NiAnimKey.h"
#include "engine/animation/NiKeyData.h"
#include "engine/animation/NiKeyframeController.h"
#include "engine/core/NiExtraData.h"
#include "engine/render/NiCamera.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiTexturingProperty.h"
#include "engine/texture/NiSourceTexture.h"
#include "foundation/VoskIniFileSystem.h"
#include "level/RaceGameLevel.h"
#include "support/CubeShape.h"
#include "vehicle/core/GlobalVehicleOptions.h"
#include "vehicle/core/Vehicle.h"
#include "vehicle/graphics/AnimatableVehiclePart.h"
#include "vehicle/graphics/GOSirene.h"
#include "vehicle/graphics/GraphicalDriver.h"
#include "vehicle/graphics/GraphicalVehicle.h"
#include "vehicle/graphics/VehicleSFXAdapter.h"
#include "vehicle/graphics/VehicleUpdateState.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace {

// The order is fixed by the indices used below: 0 is the settings file, 1 the body, 2 and 5 the
// nested particle nodes, 3 the flare, 4 the siren, 6 the node under the skeleton, 7 the wheel's
// system, 8 the script, 9 and 10 the siren's second step and lamp, 11 the antenna, 12 the driver's
// ranges. Inserting a part in the middle changes the meaning of saved inputs.
constexpr int kParts = 13;
// The parentheses mark two adjacent literals that form one entry. The array has a fixed size, so
// too few entries would compile and leave null pointers at its end.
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
    "\x01\x02\x03\x04\x05\x06\x07\x08",
    "[General]\nType=Corona\n[sirene]\nid=0\n",
    "[sirene]\nglowable=1\nconnectioncount=2\nconnectedtocorona=1,0\n",
    "[General]\nType=AnimVehiclePart\n[AnimVehiclePart]\nStart=0\nEnd=76\nAnimType=Looped\n",
    "LOOK_FORWARD=0, 30, 0.5\nTURN_BACKWARD=61, 75, 0.5\n"};
const char* const kCullingNames[] = {"Windows", "textured stuff", "Wheel left front", "shadowquad"};

std::string s_folder;

// Moves the node's x to the frame number over frames 0..100.
void EffectScanFrameKeys(NiNode* node)
{
    // Only key 1 is filled in below; key 0 stays as it was created. The count of two must match
    // the one passed to ReplacePosKeys.
    auto* keys = static_cast<NiPosKey*>(NiKeyOps::Get(KEY_POS, KEYTYPE_LINEAR)->m_pfnCreate(2));
    // Frames run at 30 a second, so x grows by 30 per second: at 1 s it is 30, and at 100/30 s it
    // reaches 100. A position read from the node therefore tells which frame was played.
    NiAnimKey::At(keys, 1)->m_fTime = 100.0f / 30.0f;
    NiAnimKey::At(keys, 1)->m_Pos = NiPoint3(100, 0, 0);
    auto* data = new NiKeyframeData;
    data->ReplacePosKeys(keys, 2, KEYTYPE_LINEAR);
    auto* controller = new NiKeyframeController;
    controller->SetData(data);
    controller->SetTargetObject(node);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    s_folder = FuzzVehicleInitialize("effect-scan");
    // These switches must follow the call above, which resets all vehicle options to their
    // defaults.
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
    // The same path is rewritten for each input, so the cached file is closed and purged, and the
    // shared settings object dropped below. Otherwise a run could go on using the previous input's
    // text.
    CVoskIniFileSystem::CloseFile("data/vehicle/UpdateStateSettings.ini");
    CVoskIniFileSystem::PurgeUnused();
    CVehicleUpdateStateSettings::Set(nullptr);
    {
        // The enclosing block releases the level, scene and model before the clean-up at the end
        // of the function.
        NiPointer<NiNode> root = new NiNode;
        CVoskRCPtr<CRaceGameLevel> level = FuzzVehicleLevel(root);
        // All types are registered before the scans, which create effects through the level, and
        // before the GraphicVehicle lookup, whose result is used directly.
        RegisterGraphicalVehicleType(level.Get());
        RegisterSireneType(level.Get());
        level->RegisterGameObjectType(new CVoskGameObjectCoronaType);
        level->RegisterGameObjectType(new CParticleSystemType);

        // The model: a body holding the placeholders, a skeleton, named parts.
        NiNode* model = FuzzTextNode("FUZZCAR", "", root);
        NiNode* body = FuzzTextNode("Body", parts[1], model);
        body->AttachChild(MakeCubeShape(4.0f));
        NiNode* smoke = FuzzTextNode("smoke", parts[2], body);
        // This placeholder hangs below another one, so the scan reaches it through the smoke node,
        // whose default text sets processChilds=1.
        FuzzTextNode("engine", parts[5], smoke);
        FuzzTextNode("flare", parts[3], body);
        NiNode* siren = FuzzTextNode("siren", parts[4], body);
        // This step has the fixed id 1 and the next one defaults to 0, so by default the ids run
        // against the order of the nodes. A mutated part 9 can also repeat id 1 or leave a gap.
        FuzzTextNode("siren step", "[General]\nType=Corona\n[sirene]\nid=1\n", siren);
        FuzzTextNode("siren step 2", parts[9], siren);
        FuzzTextNode("siren lamp", parts[10], siren)->AttachChild(FuzzLampShape());
        NiNode* antenna = FuzzTextNode("antenna", parts[11], body);
        EffectScanFrameKeys(antenna);
        // The tip shares the antenna's text but gets no keys of its own, so one mutation reaches
        // both an animated part and a nested part without a controller.
        FuzzTextNode("antenna tip", parts[11], antenna);
        NiNode* figure = FuzzTextNode("BIP01", "", model);
        FuzzTextNode("hidden", parts[6], figure);
        NiTriShape* driverShape = MakeCubeShape(0.5f);
        driverShape->SetName("driver");
        FuzzTextNode("BIP01 Spine", "", figure)->AttachChild(driverShape);
        EffectScanFrameKeys(figure);
        EffectScanFrameKeys(FuzzTextNode("Steer", "", body));
        for (const char* name : kCullingNames)
            FuzzTextNode(name, "", body)->AttachChild(MakeCubeShape(1.0f));
        // This node is deliberately left out of the model and held only by this pointer, so the
        // first scan cannot find it and the second one meets it with a wheel record.
        NiPointer<NiNode> wheelPlaceholder = new NiNode;
        wheelPlaceholder->SetName("PARTSYS RR");
        wheelPlaceholder->AddExtraData(new NiStringExtraData(parts[7].c_str()));
        // Brings the transforms and controllers to time zero before the scans read the model.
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
        // Both scans append to the list owned by the graphics object. This one passes a default
        // wheel record; the second names wheel 3, the last of the four.
        CollectSFXAdapters(adapters, model, model, nullptr, SVehicleWheelRecord(), level.Get(), nullptr);
        SVehicleWheelRecord rear;
        rear.m_iContext = 0;
        rear.m_iWheel = 3;
        CollectSFXAdapters(adapters, model, wheelPlaceholder, nullptr, rear, level.Get(), nullptr);
        for (std::uint32_t i = 0; i < adapters.GetSize(); ++i) {
            FUZZ_CHECK(adapters[i].IsValid());
            // VNK_NONE is the upper bound and is itself accepted, and the wheel check below admits
            // -1 as well as 0 to 3.
            FUZZ_CHECK(adapters[i]->GetKind() >= 0 && adapters[i]->GetKind() <= VNK_NONE);
            FUZZ_CHECK(adapters[i]->GetWheelRecord().m_iWheel >= -1 &&
                       adapters[i]->GetWheelRecord().m_iWheel <= 3);
        }
        car->Initialize(graphics);
        // The frame loop dereferences GetDamage, so damage has to be enabled first.
        car->EnableDamage();
        // The figure and the parts as the car's model gives them.
        CVoskRCPtr<CVoskIniFile> settings(new CVoskIniFakeFile(
            VoskString("main"), VoskString(("[GlobalAnimatedDriver]\n" + parts[12]).c_str())));
        CVoskRCPtr<CGraphicalDriver> driver = new CGraphicalDriver(settings.Get());
        // Whatever numbers the mutated range lines hold, each rate must come out finite, as the
        // driver's time is checked for the same in every frame.
        for (std::int32_t r = 0; r < CGraphicalDriver::RANGE_COUNT; ++r)
            FUZZ_CHECK(std::isfinite(driver->GetRange(r).m_fRate));
        driver->Attach(model);
        CVoskRCPtr<CAnimatableVehiclePartManager> animated = new CAnimatableVehiclePartManager(model);

        NiPointer<NiCamera> near = new NiCamera;
        NiPointer<NiCamera> far = new NiCamera;
        const std::string& script = parts[8];
        for (int f = 0; f < 100; ++f) {
            // The script repeats when it is shorter than the run: with eight bytes, frame 10 reads
            // byte 2. The test for an empty script avoids a modulo by zero, and the cast keeps
            // bytes from 0x80 up positive.
            const std::uint8_t b = script.empty() ? 0 : static_cast<std::uint8_t>(script[f % script.size()]);
            context.m_fTime = f * 0.05f;
            // The top bit gives a frame of zero length while the absolute time still moves on by
            // 0.05, so code that divides by the delta gets exercised.
            context.m_fDelta = (b & 0x80) ? 0.0f : 0.05f;
            for (std::int32_t w = 0; w < 4; ++w) {
                // Skidding uses bits 0 to 3 and water bits 1 to 4. With b = 6, wheels 1 and 2 skid
                // while wheels 0 and 1 are in water.
                graphics->SetWheelFlag(graphics->m_aucSkid, w, (b >> w) & 1);
                graphics->SetWheelFlag(graphics->m_aucWater, w, (b >> (w + 1)) & 1);
            }
            car->SetInDust((b & 0x20) != 0);
            // The low four bits map to 0..1: 15 gives full damage and 3 gives 0.2. They also drive
            // the skid flags, so the inputs are not independent of each other.
            car->GetDamage()->m_fDamage = static_cast<float>(b & 0x0F) / 15.0f;
            car->GetControlRecord().m_fTurboAmount = (b & 0x40) ? 1.0f : 0.0f;
            car->Update(context);
            // The near camera ranges from 0 to 1020 units, so despite its name it can pass the
            // default Max=400 once b exceeds 100. The LOD adjustment runs from -1 to 6 and so
            // includes zero and a negative value.
            near->SetTranslate(NiPoint3(static_cast<float>(b) * 4.0f, 0, 0));
            near->SetLODAdjust(static_cast<float>(b & 7) - 1.0f);
            near->Update(0.0f, false);
            far->SetTranslate(NiPoint3(0, 5000.0f, 0));
            far->Update(0.0f, false);
            // The siren light follows the script; the figure turns round
            // while the script reverses.
            for (std::uint32_t i = 0; i < adapters.GetSize(); ++i)
                if (adapters[i]->GetKind() == VNK_SIREN)
                    adapters[i]->SetOn((b & 0x08) != 0);
            CGraphicalDriver::SInputs inputs;
            // The remainder gives -1, 0 or 1; b = 5 steers to 1.
            inputs.m_fSteering = static_cast<float>(b % 3) - 1.0f;
            inputs.m_fSpeed = (b & 0x20) ? -2.0f : 1.0f;
            inputs.m_fThrottle = (b & 0x40) ? 1.0f : 0.0f;
            inputs.m_fBrake = (b & 0x04) ? 1.0f : 0.0f;
            driver->Animate(context.m_fDelta, inputs);
            FUZZ_CHECK(std::isfinite(driver->GetTime()));
            driver->Draw(context, car, nullptr, (b & 1) != 0);
            animated->UpdateParts(context.m_fTime);
            // Only NaN is refused here, while the driver's time above must also not be infinite.
            for (std::uint32_t i = 0; i < animated->GetPartCount(); ++i)
                FUZZ_CHECK(!std::isnan(animated->GetPart(i)->m_fTime));
            // Visibility is reported before the level update, once or twice a frame depending on
            // bit 4, so the update state has to settle on a level with one or two viewers.
            car->OnVisible(model, near);
            if (b & 0x10)
                car->OnVisible(model, far);
            level->Update(context);
            for (std::uint32_t i = 0; i < adapters.GetSize(); ++i) {
                auto* sirenObject = dynamic_cast<CGOSirene*>(adapters[i]->GetGameObject());
                // The cast yields null for adapters whose object is not a siren, and these are
                // skipped.
                if (!sirenObject)
                    continue;
                std::uint32_t lit = 0;
                for (std::uint32_t k = 0; k < sirenObject->GetStepCount(); ++k)
                    lit += sirenObject->GetStep(k).m_ucOn;
                // At most one step may be lit at a time, and none is allowed too, as when the
                // siren is off.
                FUZZ_CHECK(lit <= 1);
                // A siren without steps has no valid index and is exempt. The unsigned cast makes
                // a negative index fail as well, since -1 becomes a huge number.
                FUZZ_CHECK(sirenObject->GetStepCount() == 0 ||
                           static_cast<std::uint32_t>(sirenObject->GetCurrentStep()) <
                               sirenObject->GetStepCount());
                if (CSndSource* sound = sirenObject->GetSound())
                    for (int k = 0; k < 3; ++k)
                        FUZZ_CHECK(std::isfinite(sound->GetPosition()[k]) &&
                                   std::isfinite(sound->GetVelocity()[k]));
            }
            CVehicleUpdateState* state = car->GetUpdateState();
            FUZZ_CHECK(state != nullptr);
            FUZZ_CHECK(state->GetLevel() >= 0 && state->GetLevel() <= 5);
        }
        // The car goes first: its effects keep running without it.
        level->RemoveGameObject(car);
        // The time continues from 5.0 to 5.2, but the delta stays that of frame 99, which is zero
        // if that byte had its top bit set.
        for (int f = 100; f < 105; ++f) {
            context.m_fTime = f * 0.05f;
            level->Update(context);
        }
        level->RemoveGameObject(graphics);
    }
    // With the level gone, the shared settings and then the unused ini files are dropped, so that
    // nothing carries over to the next input.
    CVehicleUpdateStateSettings::Set(nullptr);
    CVoskIniFileSystem::PurgeUnused();
    return 0;
}
