// A lap of two car doubles through a track made of every track-object kind,
// registered as the race registers them: the events, bonuses, respawns,
// surface marks and removals the lap should give.
#include "vehicle/RaceLevelTestSupport.h"

#include "engine/core/NiStream.h"
#include "level/VoskGameLevelStateCreateObjects.h"
#include "trackside/AppGOESpawnPoint.h"
#include "trackside/AppGameObjectDedicated.h"
#include "trackside/TracksideTypes.h"

#include <gtest/gtest.h>

using namespace trackside_test;

namespace {

// Builds a race level out of nodes whose text names an object kind, then drives two cars through
// it and checks what the objects did to them. Nodes go into the scene first; Load() then registers
// the types, creates the objects and finalises the level, so a node added later gets no object
// from it. The lap sets the car positions by hand each frame, and the level's own frame finds the
// contacts and runs the objects. The volumes stand apart along Y, so the effects come one after
// another and can be read at the end.
class TrackLapTest : public RaceLevelTest {
protected:
    void SetUp() override
    {
        // The base has to run first: it sets up the temporary folder, registers the engine classes
        // and starts the level, and the relative paths below count on that.
        RaceLevelTest::SetUp();
        std::filesystem::create_directories(Dir() / "data" / "nif");
        for (const char* kind : {"NitroBig", "RepairBig"}) {
            NiPointer<NiNode> root =
                level_test::MakeNode(kind, "[BonusProperties]\r\nRepairPercentage=20\r\n");
            NiStream saver;
            saver.InsertObject(root);
            ASSERT_TRUE(saver.Save((std::string("data/nif/") + kind + ".nif").c_str()));
        }
        WriteFile("data/ini/bonus.ini", "[BonusPropertiesRace]\r\nCarBonusThresh=60\r\nAIBonusThresh=60\r\n");
        m_spTrackIni = new CVoskIniFakeFile(
            VoskString("track.ini"),
            VoskString("[WaypointSystem]\r\nFlipRoadSide=1\r\n"
                       "[DedicatedObjectSettings3]\r\nWildCard=Cone*\r\nFadeTime=1\r\n"));
    }
    void TearDown() override
    {
        m_spTrackIni.Release();
        RaceLevelTest::TearDown();
    }
    // Creates every object of the scene as the loader does, and finalises.
    void Load()
    {
        STracksideSetup setup;
        setup.m_iPlayMode = 0;
        setup.m_uiSecondOptionSwitch = 1;
        // The setup takes a raw pointer, so the fixture's member keeps the track settings alive
        // beyond this method.
        setup.m_pkTrackIni = m_spTrackIni.Get();
        RegisterTracksideTypes(Level(), setup);
        // The types must be registered before creation, which looks them up. Finalising comes last
        // because triggers bind their targets by name then, and "Barrier" can only find "Windmill"
        // once both objects exist.
        CVoskRCPtr<CVoskGameLevelStateCreateObjects> creation(new CVoskGameLevelStateCreateObjects(Level()));
        creation->CreateAllNow(nullptr);
        Level()->Finalize(level_test::Frame(Level(), 0.0f), false);
    }
    CVoskRCPtr<CVoskIniFile> m_spTrackIni;
};

TEST_F(TrackLapTest, RegistrationFollowsTheRunAndTheTrack)
{
    Load();
    for (const char* name :
         {"DedicatedObject", "SpawnPoint", "Arrow", "IntroCameraAnimation", "SPOStartEnd", "SPOSimWait",
          "Trigger", "Water", "Animation", "Lantern", "GOTimeControllerAnimation", "TriggerVehicleRespawn",
          "TriggerVehicleSurface", "EnvironmentalSoundTrigger"})
        EXPECT_NE(Level()->FindType(VoskString(name)), nullptr) << name;
    auto* spawnPoints = dynamic_cast<CAppGOESpawnPointType*>(Level()->FindType(VoskString("SpawnPoint")));
    ASSERT_NE(spawnPoints, nullptr);
    EXPECT_EQ(spawnPoints->GetKindMask(), 0x63u);
    auto* dedicated =
        dynamic_cast<CAppGameObjectDedicatedType*>(Level()->FindType(VoskString("DedicatedObject")));
    ASSERT_NE(dedicated, nullptr);
    // The single settings section is numbered 3, with no 1 or 2 before it, and still counts.
    EXPECT_EQ(dedicated->GetModifierCount(), 1u);
    EXPECT_NE(dedicated->GetCollisionFlagBit(false), 0u);
    EXPECT_EQ(dedicated->GetDefaults().m_iMaxCollisionsWithVehicles, 1);
    EXPECT_NE(dedicated->GetInformant(), nullptr);
}

TEST_F(TrackLapTest, ALapGivesTheEventsBonusesMarksRespawnsAndRemovals)
{
    Floor();
    Node("nitro", "[General]\r\nType=SpawnPoint\r\n[SpawnProperties]\r\nSpawnThis=NitroBig\r\n", {0, 0, 10});
    Node("repair", "[General]\r\nType=SpawnPoint\r\n[SpawnProperties]\r\nSpawnThis=RepairBig\r\n",
         {0, 400, 10});
    Node("cash", "[General]\r\nType=SpawnPoint\r\n[SpawnProperties]\r\nSpawnThis=MoneyBig\r\n", {0, 600, 10});
    NiNode* windmill = Node("Windmill", "[General]\r\nType=Animation\r\n", {300, 800, 0});
    NiKeyframeController* sails = MoveAlongX(windmill, 100.0f);
    // When a car touches this volume it sends "stop" to its one target, the windmill, which stands
    // off the cars' lines at x = 300.
    Cube("Barrier",
         "[General]\r\nType=DedicatedObject\r\nTrigger=1\r\n[Physics]\r\nfeed=box\r\nRemoveGraphics=0\r\n"
         "[Trigger]\r\nCustomValue=stop\r\n[TriggerTargets]\r\n1=Windmill\r\n",
         {0, 1000, 0}, 30.0f);
    Cube("Ford",
         "[General]\r\nType=TriggerVehicleSurface\r\n[Surface]\r\nType=water\r\n[Physics]\r\nfeed=box\r\n",
         {0, 1500, 0}, 30.0f);
    Cube("Tunnel",
         "[General]\r\nType=EnvironmentalSoundTrigger\r\n[Properties]\r\nReverbType=3\r\n[Physics]\r\nfeed="
         "box\r\n",
         {0, 2000, 0}, 30.0f);
    // Half-size 2 at height 2 rests the cone on the floor, reaching from 0 to 4. The cars are
    // placed at height 12 with half-size 10, so their undersides are at 2 and they clear the floor
    // but hit the cone.
    Cube("ConeA", "[General]\r\nType=DedicatedObject\r\nPhysics=1\r\n[Physics]\r\nfeed=box\r\nmass=5\r\n",
         {0, 2500, 2}, 2.0f);
    Cube("Cliff",
         "[General]\r\nType=TriggerVehicleRespawn\r\n[Optional]\r\nRespawnAtWayPoint=2\r\n[Physics]\r\nfeed="
         "box\r\n",
         {0, 3000, 0}, 30.0f);
    Load();
    // A handle is used because the cone may be destroyed during the lap; a plain pointer could
    // then not be tested.
    CVoskGameObjectHandle cone(
        CVoskGameObjectNiNodeExtraData::FindGameObject(FindNodeByName(m_spRoot, "ConeA")));
    ASSERT_FALSE(cone.IsNull());
    EXPECT_EQ(CVoskGameObjectNiNodeExtraData::FindGameObject(FindNodeByName(m_spRoot, "cash")), nullptr)
        << "the race allows no money";

    CVehicle* human = Car("human", {0, -400, 12}, true, true);
    CVehicle* computer = Car("computer", {-200, -400, 12}, false);
    // Starting from half damage leaves room for the repair: 20 percent off 0.5 gives the 0.3
    // checked below.
    human->GetDamage()->m_fDamage = 0.5f;
    for (std::uint32_t i = 0; i < Level()->GetObjectSlotCount(); ++i)
        if (CVoskGameObject* o = Level()->GetObjectAt(i))
            printf("obj %s %s node=%s parent=%p\n", o->GetName().GetChars(), typeid(*o).name(),
                   o->GetNode() && o->GetNode()->GetName() ? o->GetNode()->GetName() : "-",
                   (void*)o->GetParent());
    // The windmill's keys run to time 100, so it is still moving after this wait and its later
    // stop must come from the barrier.
    Run(2.5f); // the bonuses spawn and settle while the cone comes to rest
    ASSERT_TRUE(sails->GetActive());

    // The lap: both cars along their lines, 2 s per 1000 units.
    bool wetInFord = false;
    const int frames = 480;
    for (int i = 0; i <= frames; ++i) {
        // Each frame advances 3600 / 480 = 7.5 units, far less than the 60-unit depth of the large
        // volumes, so the cars cannot jump over one.
        const float y = -400.0f + 3600.0f * static_cast<float>(i) / static_cast<float>(frames);
        Place(human, {0, y, 12});
        // The computer's car keeps to x = -200, clear of the volumes around x = 0, and moves onto
        // the human's line only between y = -100 and 100 to cross the nitro.
        Place(computer, {-200 + (y > -100 && y < 100 ? 200.0f : 0.0f), y, 12});
        Frame();
        // Two frames fall in this window, y = 1497.5 and 1505, and the second decides the result.
        if (y > 1490 && y < 1510)
            wetInFord = human->GetWheelMarks(0).m_ucWater != 0;
    }
    EXPECT_FLOAT_EQ(human->GetNitro(), 0.1f);
    EXPECT_FLOAT_EQ(computer->GetNitro(), 0.1f) << "the computer's line crosses the nitro";
    EXPECT_NEAR(human->GetDamage()->m_fDamage, 0.3f, 1e-5f);
    EXPECT_FALSE(sails->GetActive()) << "the human car's pass stops the windmill";
    EXPECT_TRUE(wetInFord);
    EXPECT_EQ(human->GetWheelMarks(0).m_ucWater, 0) << "dry again after the ford";
    EXPECT_EQ(human->GetReverbType(), 3);
    EXPECT_EQ(human->GetRespawnWaypoint(), 2);
    EXPECT_TRUE(human->GetRespawnForward());
    // Both outcomes count, since the object may still be waiting for its removal or already be
    // gone.
    EXPECT_TRUE(cone.IsNull() || cone->IsMarkedForRemoval()) << "the hit cone, unseen, leaves";
}

} // namespace
