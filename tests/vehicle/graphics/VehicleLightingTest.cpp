// The car light: made from the sun (or defaults without one), its dimmer and
// ambient colour from the ground below, when the ground is sampled again, the
// fade, and the race's sun from a track section.
#include "vehicle/graphics/VehicleLighting.h"

#include "effects/VoskGameObjectSun.h"
#include "effects/VoskNiRuntimeLightingManager.h"
#include "engine/scene/NiLight.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskIniFile.h"
#include "level/LevelTestSupport.h"
#include "level/RaceGameLevel.h"
#include "level/VoskGameLevelVizMgr.h"
#include "support/NullVizMgr.h"

#include <gtest/gtest.h>

namespace {

// Answers every ground query with one colour, counting them.
class GroundVizMgr : public NullVizMgr {
public:
    GroundVizMgr() : NullVizMgr("ground") {}
    // Returns the asked point itself as the ground position, so the height of the ground plays no
    // part in these tests.
    std::int32_t GetGroundLighting(const NiPoint3& point, NiColorA& colour, std::uint8_t& flag,
                                   NiPoint3& position, std::int32_t) override
    {
        ++queries;
        colour = ground;
        flag = 0;
        position = point;
        return 0;
    }
    // Tests change this between updates to move the car onto other ground.
    NiColorA ground = NiColorA(1, 1, 1, 1);
    // Counts each call, which is how a test tells a new sample from a reused one.
    int queries = 0;
};

// Fixture with a race level, an empty scene and one car node. It starts with neither a sun nor a
// visibility manager; tests that need them add them through CreateSun and UseGround.
class VehicleLightingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to come before CreateLightingManager, which relies on the installed factory to make
        // the runtime manager that the sun test casts to.
        CVoskNiRuntimeLightingManager::InstallFactory();
        m_spLevel = new CRaceGameLevel(nullptr, 0);
        CVoskRCPtr<CVoskNiScene> scene(new CVoskNiScene);
        scene->SetRoot(level_test::MakeNode("Scene Root"));
        m_spLevel->SetScene(scene.Get());
        m_spLevel->CreateLightingManager(0);
        m_spLevel->RegisterGameObjectType(new CVoskGameObjectSunType);
        m_spCar = level_test::MakeNode("car", nullptr, m_spLevel->GetSceneRoot());
    }
    void TearDown() override
    {
        // The car reference goes before the level. The factory is static and would outlive this
        // test, so it is cleared at the end.
        m_spCar = nullptr;
        m_spLevel.Release();
        CVoskLevelLightingManager::SetFactory(nullptr);
    }
    // The delta matters as well as the time, because the fade is shortened by the length of the
    // frame that starts it.
    CVoskGameFrameContext Frame(float time = 0.0f, float delta = 0.02f)
    {
        return level_test::Frame(m_spLevel.Get(), time, delta);
    }
    // The returned pointer is for changing the colour and reading the count; it is not to be
    // deleted by the test.
    GroundVizMgr* UseGround()
    {
        auto* viz = new GroundVizMgr;
        m_spLevel->SetVizMgr(viz, 0);
        return viz;
    }
    CVoskRCPtr<CVehicleLighting> Make(const char* text = "")
    {
        CVoskRCPtr<CVoskIniFile> ini = new CVoskIniFakeFile(VoskString("g"), VoskString(text));
        return CVoskRCPtr<CVehicleLighting>(new CVehicleLighting(m_spCar, ini.Get(), Frame()));
    }

    CVoskRCPtr<CRaceGameLevel> m_spLevel;
    NiPointer<NiNode> m_spCar;
};

TEST_F(VehicleLightingTest, DimmerOfTheGround)
{
    CVoskRCPtr<CVehicleLighting> day = Make();
    EXPECT_FLOAT_EQ(day->DimmerOf(NiColor(1, 1, 1)), 0.9f);
    EXPECT_FLOAT_EQ(day->DimmerOf(NiColor(0.25f, 0.25f, 0.25f)), 0.525f);
    // Set before the next Make, so the lighting built there takes its values for the night
    // although its text holds a day section.
    m_spLevel->GetTimeOfDay()->m_ucNightTimeForVehicleLighting = 1;
    CVoskRCPtr<CVehicleLighting> night = Make("[LightingDayTime]\ndimmerfixed=0.9\n");
    EXPECT_FLOAT_EQ(night->DimmerOf(NiColor(1, 1, 1)), 1.0f);
    EXPECT_FLOAT_EQ(night->m_fDimmerMin, 0.2f);
    // The night section overrides the night defaults.
    night = Make("[LightingNightTime]\nDimmerMultiply=1.0\nAmbientEnabled=7\n");
    EXPECT_FLOAT_EQ(night->DimmerOf(NiColor(1, 1, 1)), 0.8f);
    // The 7 given for AmbientEnabled is not kept: the mode ends up as 0.
    EXPECT_EQ(night->m_iAmbientMode, 0);
}

TEST_F(VehicleLightingTest, GroundColourSetsDimmerAndAmbient)
{
    GroundVizMgr* viz = UseGround();
    CVoskRCPtr<CVehicleLighting> lighting =
        Make("[LightingDayTime]\nAmbientEnabled=1\nVertexColorMultiply=2\n");
    // Setting the colour after Make is early enough, since the ground is asked in Update and not
    // in the constructor.
    viz->ground = NiColorA(0.8f, 0.4f, 0.2f, 1.0f);
    lighting->Update(nullptr, NiPoint3(0, 0, 0), Frame());
    // Scaled by 2, then down so that no channel passes 1.
    EXPECT_FLOAT_EQ(lighting->GetSampledColour().r, 1.0f);
    // Doubling gives 1.6, 0.8, 0.4. Dividing all three by the largest, 1.6, gives 1, 0.5, 0.25 and
    // so keeps the hue, which clamping each channel alone would not.
    EXPECT_FLOAT_EQ(lighting->GetSampledColour().g, 0.5f);
    EXPECT_FLOAT_EQ(lighting->GetSampledColour().b, 0.25f);
    ASSERT_NE(lighting->GetCarLight(), nullptr);
    EXPECT_STREQ(lighting->GetCarLight()->GetName(), "CarLight");
    // The first sample takes effect within its own update, with no fade from an earlier value.
    EXPECT_FLOAT_EQ(lighting->GetCarLight()->GetDimmer(), lighting->DimmerOf(NiColor(1.0f, 0.5f, 0.25f)));

    // White ground: the ambient colour is 0.4 of it.
    CVoskRCPtr<CVehicleLighting> white = Make("[Lighting]\nAmbientEnabled=1\n");
    viz->ground = NiColorA(1, 1, 1, 1);
    white->Update(nullptr, NiPoint3(0, 0, 0), Frame());
    EXPECT_FLOAT_EQ(white->GetCarLight()->GetAmbientColor().r, 0.4f);
    // The car light lights only the car and hangs in the scene.
    EXPECT_EQ(white->GetCarLight()->GetAffectedNodeList().GetCount(), 1u);
    EXPECT_EQ(white->GetCarLight()->GetParent(), m_spLevel->GetSceneRoot());
    // This extra reference keeps the light alive after its owner is gone, so the test can see that
    // the owner took it out of the scene.
    NiPointer<NiDirectionalLight> light = white->GetCarLight();
    white = nullptr;
    EXPECT_EQ(light->GetParent(), nullptr);
}

TEST_F(VehicleLightingTest, SamplesAgainOnlyAfterTenUnitsAndFades)
{
    GroundVizMgr* viz = UseGround();
    CVoskRCPtr<CVehicleLighting> lighting = Make();
    lighting->Update(nullptr, NiPoint3(0, 0, 0), Frame(0.0f));
    lighting->Update(nullptr, NiPoint3(0, 0, 0), Frame(0.1f));
    // Still within ten units of the point sampled at 0, so the first answer is reused.
    lighting->Update(nullptr, NiPoint3(9, 0, 0), Frame(0.2f));
    EXPECT_EQ(viz->queries, 1);
    viz->ground = NiColorA(0.1f, 0.1f, 0.1f, 1);
    // Only 2 units from the last update but 11 from the last sample. The distance counts from the
    // sampled point, otherwise a slowly moving car would never sample again.
    lighting->Update(nullptr, NiPoint3(11, 0, 0), Frame(1.0f));
    EXPECT_EQ(viz->queries, 2);
    // The darker ground is reached over the fade time less a frame.
    EXPECT_TRUE(lighting->IsFading());
    // At the moment of the new sample the dimmer still has its old value; only later updates move
    // it.
    EXPECT_FLOAT_EQ(lighting->GetCarLight()->GetDimmer(), 0.9f);
    lighting->Update(nullptr, NiPoint3(11, 0, 0), Frame(1.19f));
    // Halfway after 0.19 s, so the fade lasts 0.38 s: 0.4 s less the 0.02 s frame. The blend is
    // 0.45 + 0.2625 = 0.7125.
    EXPECT_NEAR(lighting->GetCarLight()->GetDimmer(), 0.5f * 0.9f + 0.5f * 0.525f, 1e-4f);
    lighting->Update(nullptr, NiPoint3(11, 0, 0), Frame(1.5f));
    EXPECT_FALSE(lighting->IsFading());
    EXPECT_FLOAT_EQ(lighting->GetCarLight()->GetDimmer(), 0.525f);

    // A frame longer than the fade time applies at once.
    viz->ground = NiColorA(1, 1, 1, 1);
    // 19 units from the last sample at 11, so the ground is asked again. Taking 0.395 s off the
    // 0.4 s leaves nearly nothing to fade, and the new dimmer is there after this one update.
    lighting->Update(nullptr, NiPoint3(30, 0, 0), Frame(2.0f, 0.395f));
    EXPECT_FALSE(lighting->IsFading());
    EXPECT_FLOAT_EQ(lighting->GetCarLight()->GetDimmer(), 0.9f);
}

TEST_F(VehicleLightingTest, WithoutSunOrVisibilityTheDefaultsStay)
{
    CVoskRCPtr<CVehicleLighting> lighting = Make();
    lighting->Update(nullptr, NiPoint3(0, 0, 0), Frame());
    NiDirectionalLight* light = lighting->GetCarLight();
    // A car light is made even with no sun to take values from.
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->GetAmbientColor(), NiColor(0, 0, 0));
    EXPECT_EQ(light->GetDiffuseColor(), NiColor(1, 1, 1));
    EXPECT_FLOAT_EQ(light->GetDimmer(), 1.0f);
    // Row 2, column 0 is the z part of the light's turned x axis, so -1 means that it points
    // straight down.
    EXPECT_FLOAT_EQ(light->GetRotate().GetEntry(2, 0), -1.0f);
    // With nobody to answer the ground query the sample stays due, so a later update can still
    // take it.
    EXPECT_TRUE(lighting->IsSampleDue());
}

TEST_F(VehicleLightingTest, SunFromAnEmptySectionAndCarLightCopiesIt)
{
    CVoskRCPtr<CVoskIniFile> track = new CVoskIniFakeFile(VoskString("t"), VoskString("[Sun]\n"));
    CVoskIniSection* section = track->FindSection("Sun");
    // The section is empty, so the colours checked next are the defaults.
    NiPointer<NiDirectionalLight> sun = CVehicleLighting::CreateSun(section, Frame());
    ASSERT_NE(sun, nullptr);
    EXPECT_EQ(sun->GetAmbientColor(), NiColor(0, 0, 0));
    EXPECT_EQ(sun->GetDiffuseColor(), NiColor(1, 1, 1));
    // CreateSun also writes the keys it did not find into the section, so it changes the track's
    // settings in memory.
    for (const char* key : {"ambient", "diffuse", "dimmer", "direction", "position"})
        EXPECT_NE(section->FindEntry(key), nullptr) << key;
    auto* manager = dynamic_cast<CVoskNiRuntimeLightingManager*>(m_spLevel->GetLightingManager());
    ASSERT_NE(manager, nullptr);
    // The new sun is registered with the level's lighting manager too.
    EXPECT_EQ(manager->GetSunLight(), sun.Get());

    // Built after the sun exists. No ground is set up here, so the dimmer stays at 1.0 instead of
    // following a sampled colour.
    CVoskRCPtr<CVehicleLighting> lighting = Make();
    lighting->Update(nullptr, NiPoint3(0, 0, 0), Frame());
    EXPECT_FLOAT_EQ(lighting->GetCarLight()->GetDimmer(), 1.0f);
    EXPECT_EQ(lighting->GetCarLight()->GetDiffuseColor(), NiColor(1, 1, 1));
}

} // namespace
