// The demo track's track objects as the content maker writes them and the
// race loader creates them, with the main settings file and the track ini
// handed to the registration: every object is made without an error, in the
// expected number per type, with the modifiers, the bonus tuning, the lantern,
// the water and the triggers' targets taking effect.
#include "TrackObjects.h"
#include "DataSet.h"
#include "DataSetFixture.h"
#include "TrackMaker.h"

#include "app/frame/VoskGameClock.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskIniFileSystem.h"
#include "level/VoskGameLevel.h"
#include "race/control/RaceTrackController.h"
#include "trackside/AppGOESpawnPoint.h"
#include "trackside/AppGameObjectDedicated.h"
#include "trackside/GOLantern.h"
#include "trackside/TracksideTypes.h"
#include "trackside/VGOTriggerVehicle.h"
#include "trackside/VoskGameObjectTrigger.h"
#include "trackside/VoskGameObjectWater.h"
#include "vehicle/physics/PhysicsDataLibrary.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace {

CVoskRCPtr<CVoskIniFile> s_spMainSettings;
CVoskRCPtr<CVoskIniFile> s_spTrackIni;

// The registration as the game makes it, with the data set's two ini files.
void RegisterWithSettings(CVoskGameLevel* level, const CVoskGameFrameContext&)
{
    STracksideSetup setup;
    setup.m_pkMainSettings = s_spMainSettings.Get();
    setup.m_pkTrackIni = s_spTrackIni.Get();
    RegisterTracksideTypes(level, setup);
}

CVoskRCPtr<CVoskIniFile> ReadIni(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return CVoskRCPtr<CVoskIniFile>(
        new CVoskIniFakeFile(VoskString(file.c_str()), VoskString(text.str().c_str())));
}

class TrackObjectsTest : public DemoDataSetTest {
protected:
    void SetUp() override
    {
        DemoDataSetTest::SetUp();
        s_spMainSettings = ReadIni("korvu04.ini");
        s_spTrackIni = ReadIni(content::kTrackIniFile);
        CRaceTrackController::AddTypeRegistrar(&RegisterWithSettings);
    }
    void TearDown() override
    {
        CRaceTrackController::RemoveTypeRegistrar(&RegisterWithSettings);
        m_spSession = nullptr;
        s_spMainSettings.Release();
        s_spTrackIni.Release();
        DestroyPhysicsDataLibrary();
        CVoskIniFileSystem::PurgeUnused();
        DemoDataSetTest::TearDown();
    }

    CRaceTrackController* Load(const char* scene)
    {
        CRaceTrackController::SSettings settings;
        settings.m_kSceneFile = VoskString(scene);
        settings.m_kTrackIniFile = VoskString(content::kTrackIniFile);
        m_spSession = new CRaceTrackController(settings, nullptr);
        EXPECT_TRUE(m_spSession->LoadNow()) << m_spSession->GetLoadError().GetChars();
        return m_spSession.Get();
    }

    // The level's object of the class made from the node (its name starts
    // with the node's), or null.
    template <class T>
    T* ObjectOf(const std::string& nodeName)
    {
        for (std::uint32_t i = 0; i < m_spSession->GetRaceLevel()->GetObjectSlotCount(); ++i)
            if (auto* typed = dynamic_cast<T*>(m_spSession->GetRaceLevel()->GetObjectAt(i)))
                if (std::string(typed->GetName().GetChars()).rfind(nodeName + "_", 0) == 0)
                    return typed;
        return nullptr;
    }

    CVoskRCPtr<CRaceTrackController> m_spSession;
};

TEST_F(TrackObjectsTest, BothVariantsCreateEveryTrackObject)
{
    for (const char* scene : {content::kTrackSceneFile, content::kTrackStoredSceneFile}) {
        SCOPED_TRACE(scene);
        CRaceTrackController* session = Load(scene);
        ASSERT_NE(session->GetRaceLevel(), nullptr);
        for (const VoskString& error : session->GetCreationErrors())
            ADD_FAILURE() << error.GetChars();
        CVoskGameLevel* level = session->GetRaceLevel();
        std::map<std::string, int> counts;
        const std::set<std::string> counted = {"SpawnPoint",
                                               "DedicatedObject",
                                               "Trigger",
                                               "Water",
                                               "Arrow",
                                               "Animation",
                                               "SPOStartEnd",
                                               "IntroCameraAnimation",
                                               "Lantern",
                                               "GOTimeControllerAnimation",
                                               "TriggerVehicleRespawn",
                                               "TriggerVehicleSurface",
                                               "EnvironmentalSoundTrigger"};
        for (std::uint32_t i = 0; i < level->GetObjectSlotCount(); ++i)
            if (CVoskGameObject* object = level->GetObjectAt(i))
                if (object->GetType() && counted.count(object->GetType()->GetName().GetChars()))
                    ++counts[object->GetType()->GetName().GetChars()];
        // Repair and nitro, small and big; eight props in the level (three
        // cones, the blockade, the fence, the lamp post, the pond, the road
        // block: the lamp's two glows live on as their coronas); the road
        // block's trigger and the gate trigger.
        const std::map<std::string, int> expected = {{"SpawnPoint", 4},
                                                     {"DedicatedObject", 8},
                                                     {"Trigger", 2},
                                                     {"Water", 1},
                                                     {"Arrow", 2},
                                                     {"Animation", 1},
                                                     {"SPOStartEnd", 1},
                                                     {"IntroCameraAnimation", 1},
                                                     {"GOTimeControllerAnimation", 1},
                                                     {"TriggerVehicleRespawn", 1},
                                                     {"TriggerVehicleSurface", 2},
                                                     {"EnvironmentalSoundTrigger", 1}};
        EXPECT_EQ(counts, expected);
        m_spSession = nullptr;
        DestroyPhysicsDataLibrary();
    }
}

TEST_F(TrackObjectsTest, SettingsModelsAndCompanionsTakeEffect)
{
    CRaceTrackController* session = Load(content::kTrackSceneFile);
    CVoskGameLevel* level = session->GetRaceLevel();
    ASSERT_NE(level, nullptr);

    // Two modifiers of each file; the cone takes the main file's fade time
    // and the track's collision limit and wait, the blockade never goes.
    auto* dedicated =
        dynamic_cast<CAppGameObjectDedicatedType*>(level->FindType(VoskString("DedicatedObject")));
    ASSERT_NE(dedicated, nullptr);
    EXPECT_EQ(dedicated->GetModifierCount(), 4u);
    auto* cone = ObjectOf<CAppGameObjectDedicated>("TrafficCone0");
    ASSERT_NE(cone, nullptr);
    EXPECT_EQ(cone->m_kSettings.m_iMaxCollisionsWithVehicles, 2);
    EXPECT_FLOAT_EQ(cone->m_kSettings.m_fFadeTime, 4.0f);
    EXPECT_FLOAT_EQ(cone->m_kSettings.m_fDelayBeforeFade, 2.0f);
    auto* blockade = ObjectOf<CAppGameObjectDedicated>("PoliceBlockade");
    ASSERT_NE(blockade, nullptr);
    EXPECT_EQ(blockade->m_kSettings.m_iMaxCollisionsWithVehicles, -1);
    EXPECT_EQ(blockade->m_kSettings.m_ucAllowAggressiveRemoval, 0);
    EXPECT_FLOAT_EQ(blockade->m_kSettings.m_fMinInVisibleTime, 5.0f);

    // The bonus values come from the models' own text, the thresholds from
    // the race's section of "bonus.ini".
    auto* nitro = ObjectOf<CAppGOESpawnPoint>("BonusNitroBig");
    ASSERT_NE(nitro, nullptr);
    EXPECT_FLOAT_EQ(nitro->GetBonusValue(), 0.25f);
    EXPECT_FLOAT_EQ(nitro->GetCarThreshold(), 400.0f);
    auto* repair = ObjectOf<CAppGOESpawnPoint>("BonusRepairSmall");
    ASSERT_NE(repair, nullptr);
    EXPECT_FLOAT_EQ(repair->GetBonusValue(), 0.1f);

    // The lamp's lantern holds both glows; the pond waves every 5 s.
    auto* lanterns = dynamic_cast<CGOLanternType*>(level->FindType(VoskString("Lantern")));
    ASSERT_NE(lanterns, nullptr);
    ASSERT_EQ(lanterns->GetLanternCount(), 1u);
    EXPECT_EQ(lanterns->GetLantern(0)->GetAssignedCount(), 2);
    auto* pond = ObjectOf<CAppGameObjectDedicated>("Pond");
    ASSERT_NE(pond, nullptr);
    auto* water = dynamic_cast<CVoskGameObjectWater*>(pond->m_kWater.Get());
    ASSERT_NE(water, nullptr);
    EXPECT_FLOAT_EQ(water->GetWaveTime(), 5.0f);
    EXPECT_GT(water->GetBaseVertexCount(), 4u);

    // The gate trigger found the gate and the boom arm; the road block's
    // trigger the gate and the windpump.
    auto* gateTrigger = ObjectOf<CVoskGameObjectTrigger>("GateTrigger");
    ASSERT_NE(gateTrigger, nullptr);
    ASSERT_EQ(gateTrigger->GetTargetCount(), 2u);
    for (std::uint32_t i = 0; i < 2; ++i)
        EXPECT_NE(gateTrigger->GetTarget(i), nullptr) << i;
    auto* block = ObjectOf<CAppGameObjectDedicated>("RoadBlock");
    ASSERT_NE(block, nullptr);
    auto* blockTrigger = dynamic_cast<CVoskGameObjectTrigger*>(block->m_kTrigger.Get());
    ASSERT_NE(blockTrigger, nullptr);
    EXPECT_EQ(blockTrigger->GetTargetCount(), 2u);
    auto* runOff = ObjectOf<CVGOTriggerVehicleRespawn>("RunOff");
    ASSERT_NE(runOff, nullptr);
    EXPECT_EQ(runOff->m_iWaypoint, 4);
}

} // namespace
