// The demo track's track objects (see TrackObjects.h). The loose props and
// the bonuses stand on the verges of the first straight and curve, clear of
// the driving line; the triggers, the fixed props and the animated objects
// stand behind the barriers, where a car on the road never reaches them.
#include "TrackObjects.h"
#include "SceneMaker.h"
#include "TrackRace.h"

#include "engine/NiEngineRegistration.h"
#include "engine/animation/NiAnimKey.h"
#include "engine/animation/NiKeyData.h"
#include "engine/animation/NiKeyframeController.h"
#include "engine/core/NiExtraData.h"
#include "engine/core/NiStream.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/render/NiCamera.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace content {

namespace {

constexpr float kHalfTurn = std::numbers::pi_v<float>;

// The bonus kinds: the word, its model's text and colour, its sound key.
struct BonusKind {
    const char* word;
    const char* properties;
    NiColorA colour;
    const char* soundKey;
};
const BonusKind kBonusKinds[7] = {
    {"RepairSmall", "RepairPercentage=10", NiColorA(0.2f, 0.9f, 0.2f, 1), "RepairSoundSmall"},
    {"RepairBig", "RepairPercentage=25", NiColorA(0.1f, 0.7f, 0.1f, 1), "RepairSoundBig"},
    {"MoneySmall", "IncreaseAmountBy=50", NiColorA(1.0f, 0.85f, 0.1f, 1), "MoneySoundSmall"},
    {"MoneyNormal", "IncreaseAmountBy=100", NiColorA(1.0f, 0.8f, 0.1f, 1), "MoneySoundNormal"},
    {"MoneyBig", "IncreaseAmountBy=250", NiColorA(1.0f, 0.75f, 0.1f, 1), "MoneySoundBig"},
    {"NitroSmall", "BoostPower=0.1", NiColorA(0.2f, 0.5f, 1.0f, 1), "NitroSoundSmall"},
    {"NitroBig", "BoostPower=0.25", NiColorA(0.1f, 0.3f, 1.0f, 1), "NitroSoundBig"},
};

// A box of the half sizes around the offset, one colour.
NiTriShape* Box(const std::string& name, const NiPoint3& half, const NiColorA& colour, NiNode* parent,
                const NiPoint3& offset = NiPoint3(0, 0, 0))
{
    NiPointer<NiTriShape> shape = MakeBoxShape(name.c_str(), -half + offset, half + offset, &colour);
    parent->AttachChild(shape);
    return shape;
}

// A flat square of n x n cells of the half size, facing up: the water's
// surface, with vertices inside for the waves.
NiTriShape* Plane(const std::string& name, float half, int n, const NiColorA& colour, NiNode* parent)
{
    const int side = n + 1;
    auto* p = new NiPoint3[side * side];
    auto* c = new NiColorA[side * side];
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            p[y * side + x] =
                NiPoint3(-half + 2.0f * half * static_cast<float>(x) / static_cast<float>(n),
                         -half + 2.0f * half * static_cast<float>(y) / static_cast<float>(n), 0.0f);
            c[y * side + x] = colour;
        }
    auto* list = new std::uint16_t[6 * n * n];
    int k = 0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const auto a = static_cast<std::uint16_t>(y * side + x);
            const auto b = static_cast<std::uint16_t>(a + 1);
            const auto d = static_cast<std::uint16_t>(a + side);
            const auto e = static_cast<std::uint16_t>(d + 1);
            for (std::uint16_t i : {a, b, d, b, e, d})
                list[k++] = i;
        }
    auto* shape = new NiTriShape(static_cast<unsigned short>(side * side), p, nullptr, c, nullptr,
                                 static_cast<unsigned short>(2 * n * n), list);
    shape->SetName(name.c_str());
    parent->AttachChild(shape);
    return shape;
}

// Looped rotation keys about the axis: one angle a second.
void Rotating(NiNode* node, const NiPoint3& axis, const std::vector<float>& angles)
{
    NiRegisterEngineClasses();
    const auto count = static_cast<unsigned int>(angles.size());
    auto* keys = static_cast<NiRotKey*>(NiKeyOps::Get(KEY_ROT, KEYTYPE_LINEAR)->m_pfnCreate(count));
    for (unsigned int i = 0; i < count; ++i) {
        NiAnimKey::At(keys, i)->m_fTime = static_cast<float>(i);
        NiAnimKey::At(keys, i)->m_quat.SetFromAngleAxis(angles[i], axis);
    }
    NiPointer<NiKeyframeData> data = new NiKeyframeData;
    data->ReplaceRotKeys(keys, count, KEYTYPE_LINEAR);
    NiPointer<NiKeyframeController> controller = new NiKeyframeController;
    controller->SetData(data);
    controller->SetCycleType(NiTimeController::LOOP);
    controller->SetTargetObject(node);
}

// Position keys through the points, the step apart (seconds), played once.
void Moving(NiNode* node, const std::vector<NiPoint3>& points, float step)
{
    NiRegisterEngineClasses();
    const auto count = static_cast<unsigned int>(points.size());
    auto* keys = static_cast<NiPosKey*>(NiKeyOps::Get(KEY_POS, KEYTYPE_LINEAR)->m_pfnCreate(count));
    for (unsigned int i = 0; i < count; ++i) {
        NiAnimKey::At(keys, i)->m_fTime = step * static_cast<float>(i);
        NiAnimKey::At(keys, i)->m_Pos = points[i];
    }
    NiPointer<NiKeyframeData> data = new NiKeyframeData;
    data->ReplacePosKeys(keys, count, KEYTYPE_LINEAR);
    NiPointer<NiKeyframeController> controller = new NiKeyframeController;
    controller->SetData(data);
    controller->SetCycleType(NiTimeController::CLAMP);
    controller->SetTargetObject(node);
}

// A place beside the road: s along the ring, the lateral offset (negative:
// the left side) and the height above the road's plane.
NiPoint3 At(float s, float lateral, float height) { return TrackFrameAt(s).Across(lateral, height); }

constexpr float kVerge = kRoadHalfWidth + 25.0f;  // on the verge, where the cones stand
constexpr float kBehind = kBarrierOffset + 30.0f; // behind the barrier

const char* const kBox = "[Physics]\r\nfeed=box\r\n";

void AddSpawnPoints(NiNode* group)
{
    // Repair on the right verge, nitro on the left; small before big.
    const struct {
        const char* kind;
        float s;
        float lateral;
    } points[] = {{"RepairSmall", 1000.0f, kVerge},
                  {"RepairBig", 1060.0f, kVerge},
                  {"NitroSmall", 1000.0f, -kVerge},
                  {"NitroBig", 1060.0f, -kVerge}};
    for (const auto& point : points) {
        NiNode* marker =
            MakeTextNode(std::string("Bonus") + point.kind,
                         std::string("[General]\r\nType=SpawnPoint\r\n[SpawnProperties]\r\nSpawnThis=") +
                             point.kind + "\r\n",
                         group);
        marker->SetTranslate(At(point.s, point.lateral, 2.0f));
        // The editor's marker geometry, taken away by the spawn point.
        Box("BonusMarkerBox", NiPoint3(1, 1, 1), NiColorA(1, 0, 1, 1), marker);
    }
}

void AddProps(NiNode* group)
{
    // Cones on the right verge: light bodies, limited in their collisions by
    // the modifiers.
    for (int i = 0; i < 3; ++i) {
        NiNode* cone = MakeTextNode("TrafficCone" + std::to_string(i),
                                    "[General]\r\nType=DedicatedObject\r\nPhysics=1\r\nAIObstacle=1\r\n"
                                    "[Physics]\r\nfeed=box\r\nmass=4\r\n",
                                    group);
        cone->SetTranslate(At(1200.0f + 30.0f * static_cast<float>(i), kVerge, 4.0f));
        Box("TrafficConeBody", NiPoint3(2.5f, 2.5f, 4.0f), NiColorA(1.0f, 0.45f, 0.05f, 1), cone);
    }
    // A police blockade on the left verge: never removed, no limit.
    NiNode* blockade = MakeTextNode("PoliceBlockade",
                                    "[General]\r\nType=DedicatedObject\r\nPhysics=1\r\nPoliceBlockade=1\r\n"
                                    "[Physics]\r\nfeed=box\r\nmass=400\r\n",
                                    group);
    blockade->SetTranslate(At(1250.0f, -kVerge, 6.0f));
    Box("PoliceBlockadeBody", NiPoint3(6, 6, 6), NiColorA(0.1f, 0.1f, 0.6f, 1), blockade);

    // A fence behind the left barrier: a fixed body.
    NiNode* fence = MakeTextNode("PaddockFence",
                                 "[General]\r\nType=DedicatedObject\r\nPhysics=1\r\n"
                                 "[Physics]\r\nfeed=box\r\ntype=floor\r\nIsDrivable=0\r\n",
                                 group);
    fence->SetTranslate(At(1350.0f, -kBehind, 8.0f));
    Box("PaddockFenceBody", NiPoint3(1, 30, 8), NiColorA(0.55f, 0.4f, 0.25f, 1), fence);

    // A lamp post behind the right barrier; its lantern takes the two glows
    // inside its bound.
    const NiPoint3 lampAt = At(1400.0f, kBehind, 0.0f);
    NiNode* lamp = MakeTextNode("LampPost",
                                "[General]\r\nType=DedicatedObject\r\nLantern=1\r\n"
                                "[lantern]\r\nhasCoronas=1\r\ncoronacount=2\r\nviewingdistance=120\r\n"
                                "translate_0=-4,0,58\r\ntranslate_1=4,0,58\r\n",
                                group);
    lamp->SetTranslate(lampAt);
    Box("LampPostPole", NiPoint3(1.5f, 1.5f, 30.0f), NiColorA(0.3f, 0.3f, 0.3f, 1), lamp,
        NiPoint3(0, 0, 30.0f));
    Box("LampPostHead", NiPoint3(6.0f, 2.0f, 1.5f), NiColorA(0.3f, 0.3f, 0.3f, 1), lamp,
        NiPoint3(0, 0, 60.0f));
    for (int i = 0; i < 2; ++i) {
        NiNode* glow = MakeTextNode("LampGlow" + std::to_string(i),
                                    "[General]\r\nType=DedicatedObject\r\nCoronas=1\r\n"
                                    "[CORONA]\r\nColor.R=255\r\nColor.G=220\r\nColor.B=150\r\n",
                                    group);
        glow->SetTranslate(lampAt + NiPoint3(i == 0 ? -4.0f : 4.0f, 0.0f, 50.0f));
    }

    // A pond behind the right barrier, its surface waving every 5 s; a water
    // trigger over it.
    NiNode* pond = MakeTextNode("Pond",
                                "[General]\r\nType=DedicatedObject\r\nWater=1\r\n"
                                "[Water]\r\nwaveamp=1.5\r\nwavetime=5\r\n",
                                group);
    pond->SetTranslate(At(1550.0f, kBehind + 30.0f, 0.5f));
    Plane("PondSurface", 30.0f, 6, NiColorA(0.15f, 0.35f, 0.55f, 1), pond);

    // A road block behind the left barrier: its trigger starts the gate and
    // stops the windpump.
    NiNode* block = MakeTextNode("RoadBlock",
                                 "[General]\r\nType=DedicatedObject\r\nTrigger=1\r\n"
                                 "[Physics]\r\nfeed=box\r\nRemoveGraphics=0\r\n"
                                 "[Trigger]\r\nCustomValue=MOVETOEND\r\n"
                                 "[TriggerTargets]\r\n1=TrackGate\r\n2=Windpump\r\n",
                                 group);
    block->SetTranslate(At(1650.0f, -kBehind, 5.0f));
    Box("RoadBlockBody", NiPoint3(3, 15, 5), NiColorA(0.9f, 0.1f, 0.1f, 1), block);
}

void AddTriggers(NiNode* group)
{
    // The gate the triggers open: it slides up by 3 m.
    NiNode* gate =
        MakeTextNode("TrackGate",
                     "[General]\r\nType=SPOStartEnd\r\n[SPOStartEnd]\r\ntype=translate\r\nzval=30\r\n"
                     "resettime=5\r\n[Physics]\r\nfeed=box\r\nmass=50\r\n",
                     group);
    gate->SetTranslate(At(1750.0f, -kVerge - 8.0f, 6.0f));
    Box("TrackGateBody", NiPoint3(4, 4, 6), NiColorA(0.95f, 0.95f, 0.95f, 1), gate);

    // A generic trigger behind the left barrier, aimed at the gate and the
    // boom arm.
    NiNode* trigger =
        MakeTextNode("GateTrigger",
                     std::string("[General]\r\nType=Trigger\r\n[Trigger]\r\nCustomValue=MOVETOEND\r\n"
                                 "[TriggerTargets]\r\n1=TrackGate\r\n2=BoomArm\r\n") +
                         kBox,
                     group);
    trigger->SetTranslate(At(1750.0f, -kBehind, 10.0f));
    Box("GateTriggerVolume", NiPoint3(10, 10, 10), NiColorA(1, 1, 1, 1), trigger);

    // The run-off behind the right barrier of the first curve: a car that
    // lands there goes back to the road.
    const struct {
        const char* name;
        const char* text;
        float s;
    } zones[] = {
        {"RunOff",
         "[General]\r\nType=TriggerVehicleRespawn\r\n[Optional]\r\nRespawnAtWayPoint=4\r\nDirection="
         "forward\r\n",
         1850.0f},
        {"PondWater", "[General]\r\nType=TriggerVehicleSurface\r\n[Surface]\r\nType=water\r\n", 1550.0f},
        {"DustPatch", "[General]\r\nType=TriggerVehicleSurface\r\n[Surface]\r\nType=dust\r\n", 1950.0f},
        {"Underpass", "[General]\r\nType=EnvironmentalSoundTrigger\r\n[Properties]\r\nReverbType=3\r\n",
         2050.0f},
    };
    for (const auto& zone : zones) {
        NiNode* node = MakeTextNode(zone.name, std::string(zone.text) + kBox, group);
        node->SetTranslate(At(zone.s, kBehind + 30.0f, 10.0f));
        Box(std::string(zone.name) + "Volume", NiPoint3(25, 25, 10), NiColorA(1, 1, 1, 1), node);
    }
}

void AddAnimatedObjects(NiNode* group)
{
    // A windpump behind the right barrier: its rotor turns in game time.
    NiNode* pump = MakeTextNode("Windpump", "[General]\r\nType=Animation\r\n", group);
    pump->SetTranslate(At(2150.0f, kBehind + 20.0f, 0.0f));
    Box("WindpumpMast", NiPoint3(1.5f, 1.5f, 30.0f), NiColorA(0.6f, 0.6f, 0.6f, 1), pump,
        NiPoint3(0, 0, 30.0f));
    NiNode* rotor = MakeTextNode("WindpumpRotor", "", pump);
    rotor->SetTranslate(NiPoint3(0, 0, 60.0f));
    Box("WindpumpVane", NiPoint3(1, 1.5f, 15.0f), NiColorA(0.9f, 0.9f, 0.9f, 1), rotor);
    Rotating(rotor, NiPoint3(1, 0, 0),
             {0.0f, 0.5f * kHalfTurn, kHalfTurn, 1.5f * kHalfTurn, 2.0f * kHalfTurn});

    // The line-up camera's path: offsets from the player's car (the start
    // straight runs along +y), from ahead on the left round to behind it, in
    // three seconds.
    NiNode* lineUp = MakeTextNode("LineUpCamera", "[General]\r\nType=IntroCameraAnimation\r\n", group);
    auto* camera = new NiCamera;
    camera->SetName("LineUpCameraLens");
    lineUp->AttachChild(camera);
    Moving(lineUp,
           {NiPoint3(-50.0f, 80.0f, 20.0f), NiPoint3(-70.0f, 0.0f, 15.0f), NiPoint3(-35.0f, -65.0f, 15.0f),
            NiPoint3(0.0f, -60.0f, 18.0f)},
           1.0f);
    lineUp->SetTranslate(NiPoint3(-50.0f, 80.0f, 20.0f));

    // The intro flight: the eye sweeps down the start straight towards the
    // grid, looking at the front row, in three seconds.
    NiNode* intro =
        MakeTextNode("IntroFlight",
                     "[General]\r\nType=EffectAnimationController\r\n[Effect]\r\n"
                     "EffectName=IntroCamera\r\nInitiallyEnabled=0\r\n[Animation]\r\nCycleType=2\r\n",
                     group);
    NiNode* eye = MakeTextNode("IntroCamera", "", intro);
    Moving(eye, {At(1600.0f, 180.0f, 140.0f), At(1000.0f, -120.0f, 80.0f), At(650.0f, 0.0f, 40.0f)}, 1.5f);
    eye->SetTranslate(At(1600.0f, 180.0f, 140.0f));
    NiNode* target = MakeTextNode("IntroCamera.Target", "", intro);
    target->SetTranslate(At(kGridFirstDistance - 60.0f, 0.0f, 5.0f));

    // A boom arm behind the left barrier, raised and lowered every four
    // seconds by its own clock.
    NiNode* arm =
        MakeTextNode("BoomArm",
                     "[General]\r\nType=GOTimeControllerAnimation\r\n"
                     "[Animation]\r\nUseGameTime=0\r\nAnimType=Looped\r\nStart=0\r\nDuration=121\r\n",
                     group);
    arm->SetTranslate(At(1750.0f, -kBehind - 25.0f, 8.0f));
    // Its post, from the ground up to the arm's hinge.
    Box("BoomArmPost", NiPoint3(1.5f, 1.5f, 5.0f), NiColorA(0.9f, 0.9f, 0.9f, 1), arm, NiPoint3(0, 0, -3.0f));
    NiNode* pole = MakeTextNode("BoomArmPole", "", arm);
    Box("BoomArmBar", NiPoint3(1, 12, 1), NiColorA(1, 0.2f, 0.2f, 1), pole, NiPoint3(0, 12, 0));
    Rotating(pole, NiPoint3(1, 0, 0), {0.0f, 0.7f, 1.4f, 0.7f, 0.0f});

    // Two-way arrows behind the outer barrier of the first curve: the model
    // follows the road's driving direction.
    for (int i = 0; i < 2; ++i) {
        NiNode* arrow = MakeTextNode("ArrowSign" + std::to_string(i),
                                     std::string("[General]\r\nType=Arrow\r\n[ReplaceNormal]\r\nFileName=") +
                                         kTrackObjectModelsName +
                                         "\r\nObjectName=ArrowRight\r\n[ReplaceReversed]\r\n"
                                         "FileName=" +
                                         kTrackObjectModelsName + "\r\nObjectName=ArrowLeft\r\n",
                                     group);
        arrow->SetTranslate(At(2300.0f + 100.0f * static_cast<float>(i), -kBehind, 6.0f));
    }
}

NiPointer<NiNode> BonusModel(const BonusKind& kind)
{
    // The bonus value, and the trail that follows the car that took it.
    NiPointer<NiNode> model = MakeTextNode(
        kind.word,
        std::string("[BonusProperties]\r\n") + kind.properties +
            "\r\n[ParticleSystem]\r\nMaximumNumber=16\r\nTextureName=corona.tga\r\nMoving=1\r\n"
            "MinimumLifeTime=0.5\r\nMaximumLifeTime=1\r\n[Particle]\r\nStartColorRGBA=1,1,1,1\r\n"
            "EndColorRGBA=1,1,1,0\r\n",
        nullptr);
    Box(std::string(kind.word) + "Body", NiPoint3(4, 4, 4), kind.colour, model);
    return model;
}

NiPointer<NiNode> ObjectModels()
{
    NiPointer<NiNode> root = MakeTextNode("TrackObjects", "", nullptr);
    for (int side = 0; side < 2; ++side) {
        NiNode* arrow = MakeTextNode(side == 0 ? "ArrowRight" : "ArrowLeft", "", root);
        Box(side == 0 ? "ArrowRightBoard" : "ArrowLeftBoard", NiPoint3(1, 12, 6),
            NiColorA(0.1f, 0.2f, 0.8f, 1), arrow);
        Box(side == 0 ? "ArrowRightHead" : "ArrowLeftHead", NiPoint3(1.2f, 3, 3), NiColorA(1, 1, 1, 1), arrow,
            NiPoint3(0, side == 0 ? 8.0f : -8.0f, 0));
    }
    return root;
}

bool SaveModel(NiNode* model, const std::string& file)
{
    NiStream stream;
    stream.InsertObject(model);
    return stream.Save(("file:" + file).c_str());
}

} // namespace

void AddTrackObjects(TrackScene& track)
{
    NiNode* group = MakeTextNode("TrackObjects", "", track.scenery);
    AddSpawnPoints(group);
    AddProps(group);
    AddTriggers(group);
    AddAnimatedObjects(group);
}

void AddDedicatedObjectSettings(IniText& ini, bool trackIni)
{
    if (trackIni) {
        // The track's cones count two hits; the blockade waits long unseen.
        ini.Add("DedicatedObjectSettings0").lines = {
            {"WildCard", "TrafficCone*"}, {"MaxCollisionsWithVehicles", "2"}, {"DelayBeforeFade", "2"}};
        ini.Add("DedicatedObjectSettings1").lines = {{"WildCard", "Police*"}, {"MinInVisibleTime", "5"}};
        return;
    }
    ini.Add("DedicatedObjectSettings0").lines = {{"WildCard", "*Cone"}, {"FadeTime", "4"}};
    ini.Add("DedicatedObjectSettings1").lines = {{"WildCard", "*Fence"}, {"AllowAggressiveRemoval", "0"}};
}

IniText BonusIni()
{
    IniText ini;
    const struct {
        const char* mode;
        const char* respawn;
    } modes[] = {{"Race", "10"}, {"TimeTrial", "6"}, {"Duel", "8"}, {"VersusCop", "12"}};
    for (const auto& mode : modes)
        ini.Add(std::string("BonusProperties") + mode.mode).lines = {
            {"RespawnTime", mode.respawn}, {"CarBonusThresh", "20"}, {"AIBonusThresh", "20"},
            {"BonusScale", "0.5"},         {"HoverDistance", "25"},  {"HoverRadius", "5"},
            {"MaxDistMeters", "200"},      {"FadeInTime", "1.5"},    {"FadeOutTime", "0.5"}};
    IniText::Section& files = ini.Add("BonusFiles");
    for (const BonusKind& kind : kBonusKinds)
        files.lines.emplace_back(kind.word, std::string(kind.word) + ".nif");
    IniText::Section& sounds = ini.Add("BonusSoundFiles");
    for (const BonusKind& kind : kBonusKinds)
        sounds.lines.emplace_back(kind.soundKey, "TONE");
    return ini;
}

bool WriteTrackObjectFiles(std::string& failed)
{
    for (const BonusKind& kind : kBonusKinds) {
        const std::string file = std::string("data/nif/") + kind.word + ".nif";
        if (!SaveModel(BonusModel(kind), file)) {
            failed = file;
            return false;
        }
    }
    if (!SaveModel(ObjectModels(), kTrackObjectModelsFile)) {
        failed = kTrackObjectModelsFile;
        return false;
    }
    if (!WriteIni(kBonusIniFile, BonusIni())) {
        failed = kBonusIniFile;
        return false;
    }
    return true;
}

} // namespace content
