// Bonus spawn points: kinds by play mode, refused kinds and models, the
// pick-up rules, the lifecycle of fades and respawns, and drawing.
#include "vehicle/RaceLevelTestSupport.h"

#include "effects/ParticleSystem.h"
#include "effects/ParticleSystemType.h"
#include "engine/core/NiStream.h"
#include "engine/render/NiCamera.h"
#include "trackside/AppGOESpawnPoint.h"

#include <gtest/gtest.h>

using namespace trackside_test;

namespace {

// Tests bonus spawn points from the settings files to the pick-up. The fixture writes its own
// input: small models with bonus properties and a bonus.ini with times and distances. Spawn turns
// a marker node into a spawn point, and the tests then place cars near or far and let frames run.
// A point waits, fades in, is active, fades out once collected and waits again, and the checks
// fall just before or after these changes. Tests with settings of their own call Bonus before they
// make a type.
class SpawnPointTest : public RaceLevelTest {
protected:
    void SetUp() override
    {
        RaceLevelTest::SetUp();
        // The folder has to exist before the models are saved into it. Model saves to a relative
        // path, so the working directory must be Dir().
        std::filesystem::create_directories(Dir() / "data" / "nif");
        Model("NitroBig.nif", "NitroBig",
              "[BonusProperties]\r\nBoostPower=0.1\r\n[ParticleSystem]\r\nMaximumNumber=4\r\n");
        Model("NitroSmall.nif", "NitroSmall", "");
        Model("RepairBig.nif", "RepairBig", "[BonusProperties]\r\nRepairPercentage=15\r\n");
        Model("MoneyBig.nif", "MoneyBig", "[BonusProperties]\r\nIncreaseAmountBy=250\r\n");
        Bonus("");
    }
    // data/nif/<file>: a model root with its node text, written by the engine's stream.
    void Model(const char* file, const char* name, const char* text)
    {
        // Empty text is passed on as null, so that a model such as NitroSmall has no property text
        // at all.
        NiPointer<NiNode> root = level_test::MakeNode(name, *text ? text : nullptr);
        level_test::MakeNode("part", nullptr, root);
        NiStream saver;
        saver.InsertObject(root);
        ASSERT_TRUE(saver.Save((std::string("data/nif/") + file).c_str())) << NiStream::GetLastErrorMessage();
    }
    // data/ini/bonus.ini with the race section's extra lines.
    void Bonus(const std::string& raceLines)
    {
        // Closed before the file is rewritten, so that the next reader gets the new text and not
        // an earlier copy.
        CloseSettingsFiles();
        // The first of a key wins: the extra lines come first.
        WriteFile("data/ini/bonus.ini",
                  "[BonusPropertiesRace]\r\n" + raceLines +
                      "RespawnTime=4.5\r\nCarBonusThresh=100\r\nAIBonusThresh=30\r\n"
                      "FadeInTime=2\r\nFadeOutTime=0.5\r\n[BonusFiles]\r\nMoneySmall=../outside.nif\r\n");
    }
    CAppGOESpawnPoint* Spawn(CAppGOESpawnPointType* type, const char* kind,
                             const NiPoint3& at = NiPoint3(0, 0, 0))
    {
        // The extra child plays the part of editor geometry, which a successful spawn must strip
        // from the marker. A null result means that the type refused the marker.
        NiNode* marker = Node("marker", std::string("[SpawnProperties]\r\nSpawnThis=") + kind + "\r\n", at);
        level_test::MakeNode("editor", nullptr, marker);
        return dynamic_cast<CAppGOESpawnPoint*>(Make(type, marker));
    }
    // The default mask lets in the kinds of all seven low bits.
    CAppGOESpawnPointType* Type(std::uint32_t mask = 0x7F)
    {
        auto* type = new CAppGOESpawnPointType(mask);
        Level()->RegisterGameObjectType(type);
        return type;
    }
};

// The index of a kind is also its bit: nitrobig is 6, and 1 << 6 is 0x40, the only bit that mode 3
// allows. The mask 0x63 allows bits 0, 1, 5 and 6, and 0x60 only 5 and 6. Kind names are found
// whatever their case, and an unknown name gives -1.
TEST_F(SpawnPointTest, KindMasksByPlayModeAndTheSecondOptionSwitch)
{
    EXPECT_EQ(CAppGOESpawnPointType::KindMaskFor(3, 1), 0x40u);
    EXPECT_EQ(CAppGOESpawnPointType::KindMaskFor(3, 0), 0x40u);
    EXPECT_EQ(CAppGOESpawnPointType::KindMaskFor(0, 1), 0x63u);
    EXPECT_EQ(CAppGOESpawnPointType::KindMaskFor(1, 7), 0x63u);
    EXPECT_EQ(CAppGOESpawnPointType::KindMaskFor(2, 0), 0x60u);
    EXPECT_EQ(CAppGOESpawnPointType::FindKind(VoskString("nitrobig")), 6);
    EXPECT_EQ(CAppGOESpawnPointType::FindKind(VoskString("FreeRepair")), -1);

    CAppGOESpawnPointType* versusCop = Type(CAppGOESpawnPointType::KindMaskFor(3, 1));
    EXPECT_EQ(Spawn(versusCop, "RepairBig"), nullptr);
    EXPECT_EQ(Spawn(versusCop, "NitroSmall"), nullptr);
    CAppGOESpawnPoint* nitro = Spawn(versusCop, "NitroBig");
    ASSERT_NE(nitro, nullptr);
    // The suffix is 2 because the two refused markers before this one used up numbers as well.
    EXPECT_STREQ(nitro->GetName().GetChars(), "marker_2");
    EXPECT_EQ(nitro->GetKindBit(), 0x40);
    EXPECT_EQ(nitro->GetState(), CAppGOESpawnPoint::STATE_WAITING_TO_SPAWN);
    ASSERT_NE(nitro->GetModel(), nullptr);
    EXPECT_EQ(nitro->GetModel()->GetParent(), nitro->GetNode());
    EXPECT_EQ(NiDynamicCast<NiNode>(nitro->GetNode())->GetChildCount(), 1u) << "the editor geometry went";
    EXPECT_TRUE(nitro->GetModel()->GetAppCulled()) << "hidden until it spawns";
    EXPECT_FLOAT_EQ(nitro->GetModel()->GetTranslate().z, 30.0f);
    EXPECT_FLOAT_EQ(nitro->GetBonusValue(), 0.1f);
}

// The log message tells the refusals apart. FreeRepair is no kind, MoneyNormal is one but SetUp
// saves no model for it, and bonus.ini points MoneySmall at a path that leaves the data folder.
TEST_F(SpawnPointTest, UnknownKindsMissingModelsAndOutsideFilesGiveNoObject)
{
    level_test::LogCapture log;
    CAppGOESpawnPointType* type = Type();
    EXPECT_EQ(Spawn(type, "FreeRepair"), nullptr);
    EXPECT_TRUE(log.Contains("names no bonus kind"));
    EXPECT_EQ(Spawn(type, "MoneyNormal"), nullptr) << "no model file";
    EXPECT_TRUE(log.Contains("cannot be loaded"));
    EXPECT_EQ(Spawn(type, "MoneySmall"), nullptr) << "a model outside the data";
    EXPECT_TRUE(log.Contains("not a plain data path"));
    EXPECT_EQ(Level()->GetObjectSlotCount(), 0u);
}

TEST_F(SpawnPointTest, BonusesByKindThresholdsAndSounds)
{
    CAppGOESpawnPointType* type = Type();
    CAppGOESpawnPoint* nitro = Spawn(type, "NitroBig", {0, 0, 0});
    CAppGOESpawnPoint* repair = Spawn(type, "RepairBig", {1000, 0, 0});
    CAppGOESpawnPoint* money = Spawn(type, "MoneyBig", {2000, 0, 0});
    ASSERT_TRUE(nitro && repair && money);
    EXPECT_FLOAT_EQ(repair->GetBonusValue(), 0.15f) << "the repair is a percentage of the damage";
    // Thresholds are kept squared, to be compared with squared distances: 100 gives 10000 and 30
    // gives 900. A car 50 units away is at 2500, near enough for the player but too far for the
    // computer.
    EXPECT_EQ(nitro->GetCarThreshold(), 10000.0f);
    EXPECT_EQ(nitro->GetAIThreshold(), 900.0f);

    // Two cars 50 units from the nitro: the human player's within its
    // threshold, the computer's not; a second human player close by.
    CVehicle* player = Car("player", {50, 0, 0}, true, true);
    CVehicle* computer = Car("computer", {0, 50, 0}, false);
    CVehicle* second = Car("second", {0, -20, 0}, true);
    // Adding 0.1 to 0.95 would give 1.05, so this shows the cap at 1.
    player->SetNitro(0.95f);
    Run(2.1f); // collected while it faded in, faded out since
    EXPECT_FLOAT_EQ(player->GetNitro(), 1.0f);
    EXPECT_FLOAT_EQ(second->GetNitro(), 0.1f) << "every car within reach in the same frame";
    EXPECT_FLOAT_EQ(computer->GetNitro(), 0.0f);
    EXPECT_EQ(nitro->GetPickupSoundCount(), 1u) << "the sound only for the human player's driver";
    // Both cars are served in the same frame, and the one remembered is the later of the two.
    EXPECT_EQ(nitro->GetCollectingVehicle(), second);
    EXPECT_EQ(nitro->GetState(), CAppGOESpawnPoint::STATE_WAITING_TO_RESPAWN);

    // Repair and money: only human drivers collect money, with a sound.
    player->GetDamage()->m_fDamage = 0.5f;
    Place(player, {1000, 0, 0});
    Run(0.1f);
    // The 15 percent come off as a fixed 0.15, so 0.5 becomes 0.35; a share of the current damage
    // would leave 0.425.
    EXPECT_NEAR(player->GetDamage()->m_fDamage, 0.35f, 1e-5f);
    Place(computer, {2000, 10, 0});
    // Being marked as a human player is not enough without a human driver. The car gets nothing
    // and the bonus stays for the player in the next step.
    computer->SetHumanPlayer(true);
    Run(0.1f);
    EXPECT_EQ(computer->GetMoney(), 0) << "money goes to human drivers only";
    Place(player, {2000, 0, 0});
    Run(0.1f);
    EXPECT_EQ(player->GetMoney(), 250);
    EXPECT_EQ(money->GetPickupSoundCount(), 1u);
}

// 50000 squared is 2.5e9, more than a signed 32-bit integer can hold. The car at 40000 gives
// 1.6e9, which is inside the threshold, so it must still collect.
TEST_F(SpawnPointTest, ThresholdsAreSquaredWithoutOverflow)
{
    Bonus("CarBonusThresh=50000\r\n");
    CAppGOESpawnPoint* far = Spawn(Type(), "NitroBig");
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(far->GetCarThreshold(), 2.5e9f);
    CVehicle* car = Car("car", {40000, 0, 0}, true);
    Run(2.1f);
    EXPECT_FLOAT_EQ(car->GetNitro(), 0.1f);
}

TEST_F(SpawnPointTest, RepairAndNitroReturnAfterTheirRespawnTimeMoneyNever)
{
    CAppGOESpawnPointType* type = Type();
    CAppGOESpawnPoint* nitro = Spawn(type, "NitroBig", {0, 0, 0});
    CAppGOESpawnPoint* money = Spawn(type, "MoneyBig", {1000, 0, 0});
    ASSERT_TRUE(nitro && money);
    // The cars start 5000 units away, so that nothing is collected during the fade-in of 2 seconds
    // and the active state can be seen.
    CVehicle* a = Car("a", {0, 5000, 0}, true, true);
    CVehicle* b = Car("b", {1000, 5000, 0}, true, true);
    Run(1.9f);
    EXPECT_EQ(nitro->GetState(), CAppGOESpawnPoint::STATE_FADING_IN);
    Run(0.2f);
    EXPECT_EQ(nitro->GetState(), CAppGOESpawnPoint::STATE_ACTIVE);
    Place(a, {0, 0, 0});
    Place(b, {1000, 0, 0});
    Frame();
    EXPECT_EQ(nitro->GetState(), CAppGOESpawnPoint::STATE_FADING_OUT);
    // The cars leave at once, or they would collect the nitro again when it returns.
    Place(a, {0, 5000, 0});
    Place(b, {1000, 5000, 0});
    Run(0.55f);
    EXPECT_EQ(nitro->GetState(), CAppGOESpawnPoint::STATE_WAITING_TO_RESPAWN);
    EXPECT_TRUE(nitro->GetModel()->GetAppCulled());
    // The fade-out took 0.5 of the last 0.55 seconds, so this ends about 3.95 seconds into the
    // wait. Another 0.2 passes 4 seconds, which shows that the fraction of 4.5 is dropped.
    Run(3.9f);
    EXPECT_EQ(nitro->GetState(), CAppGOESpawnPoint::STATE_WAITING_TO_RESPAWN) << "4.5 s is waited as 4 s";
    Run(0.2f);
    EXPECT_EQ(nitro->GetState(), CAppGOESpawnPoint::STATE_FADING_IN);
    EXPECT_FALSE(nitro->GetModel()->GetAppCulled());
    // Several times the respawn time: the nitro is active again, while the money has stayed in its
    // waiting state.
    Run(20.0f);
    EXPECT_EQ(money->GetState(), CAppGOESpawnPoint::STATE_WAITING_TO_RESPAWN);
    EXPECT_EQ(nitro->GetState(), CAppGOESpawnPoint::STATE_ACTIVE);
    EXPECT_EQ(b->GetMoney(), 250);
}

TEST_F(SpawnPointTest, DrawnOnlyWithinReachAndHoversOnlyWithARadius)
{
    Bonus("MaxDistMeters=100\r\nHoverRadius=0.01\r\n");
    CAppGOESpawnPointType* still = Type();
    CAppGOESpawnPoint* calm = Spawn(still, "NitroBig");
    ASSERT_NE(calm, nullptr);
    NiPointer<NiCamera> camera = new NiCamera;
    Run(2.5f);
    // The limit of 100 m falls between 999 and 1001 units, so ten units make a metre. The camera
    // is updated after each move to bring its world position up to date.
    camera->SetTranslate(NiPoint3(0, 1001, 0));
    camera->Update(0.0f, true);
    EXPECT_FALSE(calm->TestVisibility(calm->GetModel(), camera)) << "beyond 100 m";
    camera->SetTranslate(NiPoint3(0, 999, 0));
    camera->Update(0.0f, true);
    EXPECT_TRUE(calm->TestVisibility(calm->GetModel(), camera));
    EXPECT_EQ(calm->GetModel()->GetTranslate(), NiPoint3(0, 0, 0)) << "a radius of 0.01 does not hover";

    CloseSettingsFiles();
    Bonus("HoverRadius=50\r\n");
    Level()->RemoveGameObject(calm);
    // The radius was rewritten first and a new type made after it, so this point works with 50.
    CAppGOESpawnPoint* hovering = Spawn(Type(), "NitroBig", {100, 0, 0});
    ASSERT_NE(hovering, nullptr);
    Run(2.5f);
    const NiPoint3 before = hovering->GetModel()->GetTranslate();
    // The hover is advanced by TestVisibility and not by the frame: half a second passes without a
    // change, and the visibility test that follows moves the model.
    Frame(0.5f);
    EXPECT_EQ(hovering->GetModel()->GetTranslate(), before) << "no hover while not drawn";
    EXPECT_TRUE(hovering->TestVisibility(hovering->GetModel(), camera));
    EXPECT_NE(hovering->GetModel()->GetTranslate(), before);
    EXPECT_NEAR(hovering->GetModel()->GetTranslate().Length(), 50.0f, 50.0f);
}

// The particle type is registered before the point is made, and the NitroBig model brings a
// ParticleSystem section. The trail exists from the start but stays off until a car collects the
// bonus.
TEST_F(SpawnPointTest, TrailFollowsTheCollectingCar)
{
    Level()->RegisterGameObjectType(new CParticleSystemType);
    CAppGOESpawnPoint* nitro = Spawn(Type(), "NitroBig");
    ASSERT_NE(nitro, nullptr);
    auto* trail = dynamic_cast<CParticleSystem*>(nitro->GetParticles());
    ASSERT_NE(trail, nullptr);
    EXPECT_FALSE(trail->IsEnabled());
    EXPECT_EQ(trail->GetParent(), nitro);
    EXPECT_STREQ(nitro->GetNode()->GetName(), "marker") << "the marker's name is given back";
    CVehicle* car = Car("car", {10, 0, 0}, true);
    Run(2.1f);
    EXPECT_TRUE(trail->IsEnabled());
    Place(car, {300, 0, 0});
    Run(0.1f);
    // The emitter is at the car's new place although the spawn point itself has not moved.
    EXPECT_EQ(trail->m_kEmitterPosition, NiPoint3(300, 0, 0));
}

} // namespace
