// Lights and effect display: glowing nodes and their kinds, light states from
// the controls, effect switching from the surface flags and impacts, and the
// collision, scratch and wheel particle-system lists.
#include "GraphicalVehicleFixture.h"

#include "effects/ParticleTestSupport.h"
#include "vehicle/graphics/VehicleNodeKind.h"
#include "vehicle/physics/GlowableObject.h"
#include "vehicle/physics/PhysicalVehicle.h"

#include <vector>

namespace {

using gv_test::GraphicalVehicleTest;

// An adapter that records its switches and enables its particle system (if any).
class RecordingAdapter : public CVehicleAbstractSFXAdapter {
public:
    // The record's second value is the wheel index, with -1 for an effect on the body. The kind is
    // set directly here, so a test can pick one without any settings text.
    RecordingAdapter(std::int32_t kind, std::int32_t wheel, CParticleSystem* system = nullptr)
        : CVehicleAbstractSFXAdapter(VoskString("test"), SVehicleWheelRecord{0, wheel})
    {
        SetKind(kind);
        SetGameObject(system);
    }
    void SwitchOn() override
    {
        ++m_iOn;
        // The system really is enabled because UpdateEffectAdapters looks at the system's own
        // state: one that is enabled and not stopped is not fired again. Adapters made without a
        // system only count the call.
        if (auto* system = dynamic_cast<CParticleSystem*>(GetGameObject()))
            system->SetEnabled(true);
    }
    // Only counts the call. An attached system stays enabled, so a test that needs it idle must
    // disable it itself.
    void SwitchOff() override { ++m_iOff; }
    int m_iOn = 0;
    int m_iOff = 0;
};

// The car's adapter list holds the counted pointer that owns the adapter. The returned raw pointer
// is only for reading the counters and must not be deleted or used after the list lets go of it.
RecordingAdapter* AddAdapter(CVoskGameObjectGraphicalVehicle& car, std::int32_t kind, std::int32_t wheel = -1,
                             CParticleSystem* system = nullptr)
{
    auto* adapter = new RecordingAdapter(kind, wheel, system);
    car.GetAdapters().Add(CVoskRCPtr<CVehicleAbstractSFXAdapter>(adapter));
    return adapter;
}

SVehicleControlsSimple Controls(float brake, std::int32_t gear, bool head = false)
{
    SVehicleControlsSimple c;
    // Must come before the three assignments, so that each field the tests don't name has a
    // defined start value and the chosen ones are not overwritten.
    InitVehicleControls(c);
    c.m_fBrake = brake;
    c.m_iGear = gear;
    c.m_ucFlagB = head ? 1 : 0;
    return c;
}

TEST(VehicleNodeKindTest, KeywordsInTableOrder)
{
    // A name may hold more than one keyword, and the first match in the table wins: "Rear Light
    // brakelight" gives 10 although "brakelight" alone gives 11. Case is ignored, and 17 is the
    // answer when nothing matches.
    const struct {
        const char* name;
        std::int32_t kind;
    } cases[] = {{"Rear Light brakelight", 10},
                 {"BRAKELIGHT_L", 11},
                 {"indicator RIGHT", 15},
                 {"indicator left", 16},
                 {"", 17},
                 {"dustdamagesparks", 6},
                 {"brasklight", 13},
                 {"headlight", 12},
                 {"nothing", 17}};
    for (const auto& c : cases)
        EXPECT_EQ(GetVehicleNodeKind(c.name), c.kind) << c.name;
    EXPECT_EQ(GetVehicleNodeKind(nullptr), 17);
}

TEST_F(GraphicalVehicleTest, GlowableKindsAndSkippedNodes)
{
    NiPointer<NiNode> root = level_test::MakeNode("root");
    gv_test::MakeGlowNode("brakelight 1", "[general]\r\nglowable=1\r\n[glowobject]\r\nlightname=\r\n", root);
    // The lightname setting decides the kind here, as the node name "lamp" holds no keyword. The
    // first node gets kind 11 from its own name. Both "1" and "true" count as glowable.
    gv_test::MakeGlowNode("lamp", "[general]\r\nglowable=true\r\n[glowobject]\r\nlightname=headlight\r\n",
                          root);
    // This node and the next are marked glowable but are left out of the list, so the setting
    // alone is not enough to make a glowable.
    gv_test::MakeGlowNode("bare", "[general]\r\nglowable=1\r\n", root, false);
    level_test::MakeNode("empty", "[general]\r\nglowable=1\r\n", root);
    CVoskGameObjectGraphicalVehicle car(VoskString("car"), nullptr);
    car.CollectGlowables(root);
    ASSERT_EQ(car.GetLODInfo().m_aGlowables.GetSize(), 2u);
    EXPECT_EQ(car.GetLODInfo().m_aGlowables[0]->GetKind(), 11);
    EXPECT_EQ(car.GetLODInfo().m_aGlowables[1]->GetKind(), 12);
}

TEST_F(GraphicalVehicleTest, ControlsLightTheGlowingNodes)
{
    NiPointer<NiNode> root = level_test::MakeNode("root");
    NiNode* brake = gv_test::MakeGlowNode("brakelight", "[general]\r\nglowable=1\r\n", root);
    gv_test::MakeGlowNode("rearlight", "[general]\r\nglowable=1\r\n", root);
    gv_test::MakeGlowNode("reverse", "[general]\r\nglowable=1\r\n[glowobject]\r\nlightname=brask\r\n", root);
    CVoskGameObjectGraphicalVehicle car(VoskString("car"), nullptr);
    car.CollectGlowables(root);
    RecordingAdapter* brakeCorona = AddAdapter(car, VNK_BRAKE_LIGHT);
    // The list keeps the order in which the nodes were made: brake light, rear light, reverse
    // light. The three values of lit() below follow that order.
    auto& glow = car.GetLODInfo().m_aGlowables;
    ASSERT_EQ(glow.GetSize(), 3u);
    auto lit = [&]() { return std::vector<bool>{glow[0]->IsOn(), glow[1]->IsOn(), glow[2]->IsOn()}; };
    // Glow shows the node's own texture when on, none when off.
    auto* property = FindTexturingProperty(brake->GetAt(0)->GetPropertyList());
    ASSERT_NE(property->GetMap(NiTexturingProperty::GLOW_INDEX), nullptr);

    // The brake has to exceed 0.001 to count as pressed: exactly 0.001 leaves the lights dark,
    // 0.0011 turns them on. Gear 2 keeps the reversing light out of it.
    car.SetLightStatesFromControls(Controls(0.001f, 2));
    car.ApplyLightStates();
    EXPECT_EQ(lit(), (std::vector<bool>{false, false, false}));
    // The glow map itself stays on the property while the light is off; only its texture is taken
    // away. That is why the map can be read again after each switch.
    EXPECT_EQ(property->GetMap(NiTexturingProperty::GLOW_INDEX)->GetTexture(), nullptr);
    car.SetLightStatesFromControls(Controls(0.0011f, 2));
    car.ApplyLightStates();
    // Braking lights the rear light as well as the brake light, even though the head flag is off.
    EXPECT_EQ(lit(), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(property->GetMap(NiTexturingProperty::GLOW_INDEX)->GetTexture(),
              property->GetBaseMap()->GetTexture());
    EXPECT_EQ(brakeCorona->m_iOn, 1);
    // Gear 0 is reverse: releasing the brake puts out the first two lights, and the gear alone
    // turns on the third.
    car.SetLightStatesFromControls(Controls(0.0f, 0));
    car.ApplyLightStates();
    EXPECT_EQ(lit(), (std::vector<bool>{false, false, true}));
    // One call over three passes: the first pass, with every light dark from the start, did not
    // switch the adapter off.
    EXPECT_EQ(brakeCorona->m_iOff, 1);

    // Unchanged words apply nothing: a corona switched behind the states' back stays.
    brakeCorona->StoreOn(true);
    car.ApplyLightStates();
    EXPECT_TRUE(brakeCorona->IsOn());
    EXPECT_EQ(brakeCorona->m_iOff, 1);
}

TEST_F(GraphicalVehicleTest, ImpactsFireTheFirstSparksAtTheirStrength)
{
    // Declared before the car so that it is destroyed after it; the car's adapters refer to
    // systems made in this world.
    particle_test::World world;
    CVoskGameObjectGraphicalVehicle car(VoskString("car"), nullptr);
    std::vector<CParticleSystem*> systems;
    for (int i = 0; i < 3; ++i) {
        CParticleSystem* system = world.Make("[ParticleSystem]\r\nEnable=0\r\n");
        ASSERT_NE(system, nullptr);
        system->SetEnabled(false);
        systems.push_back(system);
    }
    // The order of adding matters: of the two damage spark adapters, the pass fires the first idle
    // one and leaves the second alone.
    RecordingAdapter* damage1 = AddAdapter(car, VNK_DAMAGE_SPARKS, -1, systems[0]);
    RecordingAdapter* damage2 = AddAdapter(car, VNK_DAMAGE_SPARKS, -1, systems[1]);
    RecordingAdapter* scratch = AddAdapter(car, VNK_SCRATCH_SPARKS, -1, systems[2]);

    car.m_fStrongestImpact = 0.08f;
    car.m_kImpactVector = NiPoint3(10, 0, 0);
    // UpdateEffectAdapters does nothing unless an input is marked as changed, and the fields are
    // written directly here, so the mark has to be set by hand.
    car.m_ucEffectInputsChanged = 1;
    car.UpdateEffectAdapters();
    EXPECT_EQ(damage1->m_iOn, 1);
    EXPECT_EQ(damage2->m_iOn, 0);
    EXPECT_NEAR(systems[0]->m_fEmissionFraction, 0.36f, 1e-5f);
    EXPECT_FLOAT_EQ(systems[0]->m_kEmitterVelocity.x, 8.0f);
    // Scratch sparks reach full strength before 0.08. The ramp worked out at the end of this test
    // would give 0.1 + 0.079 / 0.049 * 0.9, about 1.55, which is held at 1.
    EXPECT_FLOAT_EQ(systems[2]->m_fEmissionFraction, 1.0f);
    // The pass uses up the impact, so one hit cannot fire sparks twice, and a test must set the
    // strength again before each pass.
    EXPECT_FLOAT_EQ(car.m_fStrongestImpact, 0.0f);

    // The first hit enabled the systems through SwitchOn. Left that way they would count as still
    // emitting and the next hit would pass them over.
    for (CParticleSystem* s : systems)
        s->SetEnabled(false);
    car.m_fStrongestImpact = 0.02f;
    car.m_ucEffectInputsChanged = 1;
    car.UpdateEffectAdapters();
    // The sum is still the one call from the first hit: 0.02 is too weak for damage sparks but
    // enough for scratch sparks.
    EXPECT_EQ(damage1->m_iOn + damage2->m_iOn, 1);
    EXPECT_EQ(scratch->m_iOn, 2);
    // Strength rises linearly from 0.1 at an impact of 0.001 to 1 at 0.05. For 0.02 that is 0.019
    // of the 0.049 range, about 0.449.
    EXPECT_NEAR(systems[2]->m_fEmissionFraction, 0.1f + 0.019f / 0.049f * 0.9f, 1e-5f);
}

TEST_F(GraphicalVehicleTest, SparksThatRanOutFireAgain)
{
    particle_test::World world;
    CVoskGameObjectGraphicalVehicle car(VoskString("car"), nullptr);
    CParticleSystem* system = world.Make("[ParticleSystem]\r\nEnable=0\r\n");
    ASSERT_NE(system, nullptr);
    RecordingAdapter* sparks = AddAdapter(car, VNK_DAMAGE_SPARKS, -1, system);
    // Sets both inputs on every call, because a pass resets the impact strength to zero.
    auto hit = [&] {
        car.m_fStrongestImpact = 0.08f;
        car.m_ucEffectInputsChanged = 1;
        car.UpdateEffectAdapters();
    };
    // Still emitting: the hit does not restart it.
    system->SetEnabled(true);
    system->m_ucStopped = 0;
    hit();
    EXPECT_EQ(sparks->m_iOn, 0);
    // Run out (stopped, its last particles still flying): it fires again.
    system->m_ucStopped = 1;
    // The system is still enabled here, so the stopped mark alone makes it free to fire.
    hit();
    EXPECT_EQ(sparks->m_iOn, 1);
}

TEST_F(GraphicalVehicleTest, SurfaceFlagsSwitchTheWheelEffects)
{
    CVoskGameObjectGraphicalVehicle car(VoskString("car"), nullptr);
    RecordingAdapter* smoke = AddAdapter(car, VNK_SKID_SMOKE, 2);
    RecordingAdapter* spray = AddAdapter(car, VNK_WATER_SPLASH, 2);
    RecordingAdapter* dirt = AddAdapter(car, VNK_DUST, 2);
    // Same kind as the first adapter but with no wheel. It stays off although all the skid flags
    // are set, since there is no wheel whose flags it could follow.
    RecordingAdapter* body = AddAdapter(car, VNK_SKID_SMOKE, -1);
    RecordingAdapter* fire = AddAdapter(car, VNK_ENGINE_FIRE, -1);
    // Water, dust and skidding all hold for wheel 2 at once, and only one effect may show: water
    // beats dust, and dust beats skid smoke. The steps below clear them in that order.
    car.SetWheelFlag(car.m_aucWater, 2, true);
    car.SetWheelFlag(car.m_aucDust, 2, true);
    car.SetSkidFlags(true);
    car.SetDamageLevel(0.5f);
    car.UpdateEffectAdapters();
    EXPECT_FALSE(smoke->IsOn());
    EXPECT_TRUE(spray->IsOn());
    EXPECT_FALSE(dirt->IsOn());
    EXPECT_FALSE(body->IsOn());
    EXPECT_TRUE(fire->IsOn());
    // Nothing changed: no pass.
    spray->StoreOn(false);
    car.UpdateEffectAdapters();
    EXPECT_FALSE(spray->IsOn());
    car.SetWheelFlag(car.m_aucWater, 2, false);
    car.UpdateEffectAdapters();
    EXPECT_FALSE(smoke->IsOn());
    EXPECT_TRUE(dirt->IsOn());
    car.SetWheelFlag(car.m_aucDust, 2, false);
    car.UpdateEffectAdapters();
    // The skid flags set at the start still hold, so smoke appears as soon as neither water nor
    // dust covers it.
    EXPECT_TRUE(smoke->IsOn());
}

// The scan the tests install: records the files scanned and makes an adapter
// of the file's "sfxname" for the wheel.
std::vector<std::string> g_aScannedFiles;

// Adds exactly one adapter per call, even without a settings file, so the number of adapters
// equals the number of scans.
void RecordScan(VehicleSFXAdapterList& list, NiNode*, NiNode* node, CVoskIniFile* ini,
                const SVehicleWheelRecord& wheel, CVoskGameLevel*, void*)
{
    g_aScannedFiles.push_back(ini ? ini->GetName().GetChars() : "");
    auto* adapter = new RecordingAdapter(
        GetVehicleNodeKind(ini ? ini->GetString("General", "sfxname", "").GetChars() : ""), wheel.m_iWheel);
    list.Add(CVoskRCPtr<CVehicleAbstractSFXAdapter>(adapter));
    (void)node;
}

TEST_F(GraphicalVehicleTest, ParticleListsMakeOneSystemPerWheel)
{
    // The record is global and keeps the names from earlier tests, so it is emptied before the car
    // is built.
    g_aScannedFiles.clear();
    SetCollectSFXAdapters(&RecordScan);
    // Far above the limit on purpose: the build is expected to stop at 16 scratch systems.
    EditGlobalVehicleOptions().m_iScratchParticleCount = 1000;
    m_kFiles.WriteFile("data/vehicle/scratch_particles.ini", "[General]\nsfxname=scratchsparks\n");
    m_kFiles.WriteFile("data/vehicle/smoke.ini", "[General]\nsfxname=skidsmoke\n");
    SaveModel(gv_test::MakeCarModel());
    // Three entries are announced but only the first is given, and "x" names no wheel. Neither may
    // stop the build or add a smoke system.
    CVoskRCPtr<CVoskIniFile> ini =
        Settings(std::string(kSettings) + "[wheelparticlesystems]\ncount=3\nparticlesystem_0=smoke\n[smoke]"
                                          "\ninifile=smoke.ini\nWheels=RR, x\n");
    CVoskGameObjectGraphicalVehicle* car = Build(ini.Get());
    ASSERT_NE(car, nullptr);
    // One collision file, the scratch files bounded, one smoke system per rear wheel.
    std::size_t collision = 0, scratch = 0, smoke = 0;
    for (const std::string& f : g_aScannedFiles) {
        collision += f.find("collision_particles.ini") != std::string::npos;
        scratch += f.find("scratch_particles.ini") != std::string::npos;
        smoke += f.find("smoke.ini") != std::string::npos;
    }
    EXPECT_EQ(collision, 1u);
    EXPECT_EQ(scratch, 16u);
    EXPECT_EQ(smoke, 2u);
    std::vector<std::int32_t> smokeWheels;
    for (std::uint32_t i = 0; i < car->GetAdapters().GetSize(); ++i)
        if (car->GetAdapters()[i]->GetKind() == VNK_SKID_SMOKE)
            smokeWheels.push_back(car->GetAdapters()[i]->GetWheelRecord().m_iWheel);
    // Sorting makes the order of the adapters irrelevant but keeps duplicates, so a second system
    // on wheel 3 would still fail the comparison.
    std::sort(smokeWheels.begin(), smokeWheels.end());
    EXPECT_EQ(smokeWheels, (std::vector<std::int32_t>{2, 3}));
}

TEST(ParticleSystemListTest, MissingEntriesReadAsNoneAndTheListGoesOn)
{
    CVoskRCPtr<CVoskIniFile> ini =
        new CVoskIniFakeFile(VoskString("car"), VoskString("[list]\ncount=3\nparticlesystem_1=smoke\n"
                                                           "[smoke]\ninifile=smoke.ini\nWheels=RR\n"));
    const auto list =
        CVoskGameObjectGraphicalVehicle::ReadParticleSystemList(ini.Get(), ini->FindSection("list"), true);
    // The size follows count, not the number of entries present, so the gaps at 0 and 2 keep their
    // places.
    ASSERT_EQ(list.size(), 3u);
    const std::vector<std::int32_t> rear{2, 3};
    EXPECT_STREQ(list[0].m_sFile.GetChars(), "");
    EXPECT_EQ(list[0].m_aWheels, rear);
    EXPECT_STREQ(list[1].m_sFile.GetChars(), "smoke.ini");
    // RR is added to the default rear pair without checking for duplicates, which gives 2, 3 and
    // another 3. The build still makes a single system for each wheel.
    EXPECT_EQ(list[1].m_aWheels, (std::vector<std::int32_t>{2, 3, 3}));
    EXPECT_STREQ(list[2].m_sFile.GetChars(), "");
    EXPECT_EQ(list[2].m_aWheels, rear);
    EXPECT_EQ(ini->FindSection("list")->FindEntry("particlesystem_0"), nullptr) << "nothing written";
}

TEST_F(GraphicalVehicleTest, EffectsOffMakeNoAdaptersButLightsStillGlow)
{
    g_aScannedFiles.clear();
    SetCollectSFXAdapters(&RecordScan);
    SaveModel(gv_test::MakeCarModel());
    CVoskRCPtr<CVoskIniFile> ini = Settings(kSettings);
    CVoskGameObjectGraphicalVehicleType::CArgs args;
    args.m_pkSettings = ini.Get();
    args.m_pkParentNode = m_spRoot;
    args.m_sCarName = VoskString("CAR");
    // Turns the effects off for this car only. The scan is then not called at all, while the
    // glowing nodes are collected as usual.
    args.m_ucEffects = 0;
    CVoskGameObjectGraphicalVehicle* car = Build(ini.Get(), &args);
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->GetAdapters().GetSize(), 0u);
    EXPECT_TRUE(g_aScannedFiles.empty());
    car->SetLightStatesFromControls(Controls(1.0f, 2));
    car->ApplyLightStates();
    EXPECT_TRUE(car->GetLODInfo().m_aGlowables[0]->IsOn());
}

} // namespace
