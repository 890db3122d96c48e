// The demo track's node effects (see TrackEffects.h). They stand in a row on
// the outer verge before the start line, where the start of a race looks away
// from them.
#include "TrackEffects.h"
#include "SceneMaker.h"

#include "engine/NiEngineRegistration.h"
#include "engine/animation/NiAnimKey.h"
#include "engine/animation/NiKeyData.h"
#include "engine/animation/NiKeyframeController.h"
#include "engine/core/NiExtraData.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/scene/NiLight.h"

#include <cmath>
#include <numbers>
#include <string>

namespace content {

namespace {

// A box of the half sizes around the origin, one colour.
NiPointer<NiTriShape> Box(const std::string& name, const NiPoint3& half, const NiColorA& colour)
{
    return MakeBoxShape(name.c_str(), -half, half, &colour);
}

// A keyframe controller turning the node once about its x axis in four seconds.
void Turning(NiNode* node)
{
    NiRegisterEngineClasses();
    constexpr unsigned int kKeys = 5;
    auto* keys = static_cast<NiRotKey*>(NiKeyOps::Get(KEY_ROT, KEYTYPE_LINEAR)->m_pfnCreate(kKeys));
    for (unsigned int i = 0; i < kKeys; ++i) {
        NiAnimKey::At(keys, i)->m_fTime = static_cast<float>(i);
        NiAnimKey::At(keys, i)->m_quat.SetFromAngleAxis(
            0.5f * std::numbers::pi_v<float> * static_cast<float>(i), NiPoint3(1, 0, 0));
    }
    NiPointer<NiKeyframeData> data = new NiKeyframeData;
    data->ReplaceRotKeys(keys, kKeys, KEYTYPE_LINEAR);
    NiPointer<NiKeyframeController> controller = new NiKeyframeController;
    controller->SetData(data);
    controller->SetCycleType(NiTimeController::LOOP);
    controller->SetTargetObject(node);
}

} // namespace

void AddTrackEffects(TrackScene& track)
{
    NiNode* row = MakeTextNode("EffectRow", "", track.scenery);
    // On the outer verge of the last curve, one effect every 8 m.
    auto place = [&](NiNode* node, int slot, float height) {
        const TrackFrame frame = TrackFrameAt(kTrackLength - 300.0f + 80.0f * static_cast<float>(slot));
        node->SetTranslate(frame.Across(-kBarrierOffset - 40.0f, height));
    };

    // A windmill: the animation controller plays its blades' keyframes,
    // speeding up over three seconds.
    NiNode* windmill =
        MakeTextNode("Windmill",
                     "[General]\r\nType=EffectAnimationController\r\n[Effect]\r\nInitiallyEnabled=1\r\n"
                     "[Animation]\r\nStartDelay=3\r\nStartDelayProgressive=1\r\nStopDelay=2\r\n",
                     row);
    place(windmill, 0, 0.0f);
    windmill->AttachChild(Box("WindmillMast", NiPoint3(2, 2, 40), NiColorA(0.8f, 0.8f, 0.8f, 1)));
    NiNode* blades = MakeTextNode("WindmillBlades", "", windmill);
    blades->SetTranslate(NiPoint3(0, 0, 40));
    blades->AttachChild(Box("WindmillBlade", NiPoint3(1, 2, 30), NiColorA(0.9f, 0.9f, 0.9f, 1)));
    Turning(blades);

    // A flickering street lamp lighting the ground below it, followed by an
    // effect cone.
    NiNode* lamp = MakeTextNode(
        "StreetLamp",
        "[General]\r\nType=EffectAnimatedLight\r\n[Effect]\r\nInitiallyEnabled=1\r\n"
        "[LightEnableAnimation]\r\nValuesAZ=zzzzazzzzzzazazzzzzz\r\nDuration=2\r\nInterpolate=0\r\n"
        "[LightDimmerAnimation]\r\nValues=0.8,1,0.7,1\r\nDuration=1.5\r\n"
        "[AffectedNodes]\r\nAffectedNode0=..\\LampGround\r\nAutoUpdate=1\r\nAutoUpdateRadius=250\r\n",
        row);
    place(lamp, 1, 0.0f);
    lamp->AttachChild(Box("LampPost", NiPoint3(1, 1, 25), NiColorA(0.3f, 0.3f, 0.3f, 1)));
    NiPointer<NiPointLight> bulb = new NiPointLight;
    bulb->SetTranslate(NiPoint3(0, 0, 50));
    bulb->SetDiffuseColor(NiColor(1.0f, 0.9f, 0.6f));
    lamp->AttachChild(bulb);
    NiNode* ground = MakeTextNode("LampGround", "[Effect]\r\nEffectName=LampGround\r\n", row);
    place(ground, 1, 0.5f);
    ground->AttachChild(Box("LampGroundSlab", NiPoint3(30, 30, 0.5f), NiColorA(0.4f, 0.4f, 0.4f, 1)));

    // A blinking beacon: a corona switched on and off once a second.
    NiNode* beacon =
        MakeTextNode("Beacon",
                     "[General]\r\nType=EffectAnimatedCorona\r\n[Effect]\r\nInitiallyEnabled=1\r\n"
                     "[CoronaEnableAnimation]\r\nValues=1,0\r\nDuration=1\r\nInterpolate=0\r\n"
                     "[CORONA]\r\nColor.R=255\r\nColor.G=60\r\nColor.B=30\r\n",
                     row);
    place(beacon, 2, 60.0f);

    // Lit windows on a building; its sign names a type of its own and keeps
    // its glow.
    NiNode* building = MakeTextNode(
        "Building",
        "[General]\r\nType=EffectGlowableTexture\r\n[Effect]\r\nInitiallyEnabled=1\r\n"
        "[GlowAnimation]\r\nValues=0,1,1,1,0.2,1\r\nDuration=6\r\n[EffectEvents]\r\nnight=on\r\n",
        row);
    place(building, 3, 20.0f);
    building->AttachChild(Box("BuildingWindows", NiPoint3(20, 15, 20), NiColorA(0.5f, 0.5f, 0.6f, 1)));
    NiNode* sign = MakeTextNode("BuildingSign", "[General]\r\nType=EffectDummy\r\n", building);
    sign->SetTranslate(NiPoint3(0, 0, 24));
    sign->AttachChild(Box("BuildingSignBoard", NiPoint3(12, 1, 3), NiColorA(1, 0.8f, 0.1f, 1)));

    // A bolt between two pylons, with an afterglow skin.
    NiNode* pylons = MakeTextNode("Pylons", "", row);
    place(pylons, 4, 0.0f);
    for (int side = 0; side < 2; ++side) {
        const std::string name = side == 0 ? "PylonA" : "PylonB";
        NiNode* pylon = MakeTextNode(name, "[Effect]\r\nEffectName=" + name + "\r\n", pylons);
        pylon->SetTranslate(NiPoint3(0.0f, side == 0 ? -25.0f : 25.0f, 35.0f));
        pylon->AttachChild(Box(name + "Body", NiPoint3(2, 2, 35), NiColorA(0.5f, 0.5f, 0.55f, 1)));
    }
    MakeTextNode(
        "Arc",
        "[General]\r\nType=EffectBolt\r\n[Effect]\r\nInitiallyEnabled=1\r\nSourceName=..\\PylonA\r\n"
        "TargetName=..\\PylonB\r\n[BOLT]\r\nNrPoints=16\r\nNrSkins=2\r\nAmplitude1=3\r\nWidth=0.8\r\n"
        "Frequency=25\r\nSmoothMovement=1\r\nCullDistanceMeters=150\r\n[BoltSkin1]\r\nFrequency=8\r\n",
        pylons);

    // A humming transformer, for eight seconds after it is switched on.
    NiNode* transformer =
        MakeTextNode("Transformer",
                     "[General]\r\nType=EffectAnimatedSound\r\n[Effect]\r\nInitiallyEnabled=1\r\n"
                     "[Sound]\r\nSoundType=TONE\r\nLooping=1\r\nDuration=8\r\n",
                     row);
    place(transformer, 5, 6.0f);
    transformer->AttachChild(Box("TransformerBox", NiPoint3(6, 4, 6), NiColorA(0.2f, 0.35f, 0.2f, 1)));

    // A sign that falls when hit, then fades out by the settings file; it
    // stays while nobody looks at it.
    NiNode* falling = MakeTextNode("FallingSign01",
                                   "[General]\r\nType=EffectPhysics\r\n[Physics]\r\nfeed=box\r\nmass=15\r\n"
                                   "MaxCollisionsWithVehicles=1\r\nAllowAggressiveRemoval=0\r\n",
                                   row);
    place(falling, 6, 12.0f);
    falling->AttachChild(Box("FallingSignBoard", NiPoint3(1, 10, 12), NiColorA(0.9f, 0.9f, 0.2f, 1)));
}

IniText EffectFadeIni()
{
    IniText ini;
    ini.Add("Signs").lines = {{"Wildcard", "FallingSign*"},
                              {"DelayBeforeFade", "2"},
                              {"FadeTime", "4"},
                              {"MaxTimeSinceFirstCollision", "20"}};
    ini.Add("Debris").lines = {{"Wildcard", "*"}, {"Enabled", "1"}};
    return ini;
}

} // namespace content
