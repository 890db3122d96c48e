// Game-run settings: the set-up from the menus' selection and the saved
// options, what a reset keeps, the run's track, and the track file cache.
#include "gamedata/GameRunSettings.h"

#include "GameDataTestTables.h"
#include "foundation/VoskArray.h"
#include "foundation/VoskIniFileSystem.h"
#include "gamedata/AppDataManager.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Feeds the set-up of a game run from hand-filled league data and options, then reads the run
// settings back. Each test starts with a freshly initialised data manager over the fixture's data
// tables. The league data, the options and the run settings are all reached through that one
// manager, so a test changes its input in place, calls SetupGameRun and looks at the same settings
// object again. The track file test skips the set-up and sets the track id on the settings
// directly.
class GameRunSettingsTest : public GameDataTablesTest {
protected:
    void SetUp() override
    {
        GameDataTablesTest::SetUp();
        // The tables must be on disk before Init runs on the manager.
        WriteGameDataTables();
        m_data = std::make_unique<CAppDataManager>();
        m_data->Init();
    }
    void TearDown() override
    {
        // Left to the member's own destructor, the manager would only go after the base fixture's
        // TearDown; here it still goes while that fixture stands.
        m_data.reset();
        GameDataTablesTest::TearDown();
    }
    std::unique_ptr<CAppDataManager> m_data;
};

TEST_F(GameRunSettingsTest, SetupCopiesTheSelectionAndClampsTheOptions)
{
    CAppLeagueData& league = m_data->GetLeagueData();
    league.m_uiRunType = 2;
    league.m_uiPlayMode = CGameRunSettings::PLAY_MODE_VERSUS_COP;
    league.m_uiDifficulty = 2;
    league.m_ucTraffic = 1;
    league.m_uiValueA = 0;
    league.m_fValueF = 240.0f;
    // Every value differs between the races, so a copy from the wrong one shows: the first gets
    // track 1, time of day 5 and 2 laps, the second track 2, time of day 6 and 3 laps.
    for (std::uint32_t track : {1u, 2u}) {
        CAppLeagueTrackData* race = league.AddRace();
        race->m_uiTrackId = track;
        race->m_uiTimeOfDay = track + 4;
        race->m_uiLapCount = track + 1;
    }
    // The index counts from 0, so 1 picks the second race, the one with track 2.
    league.m_uiCurrentRace = 1;
    CAppLeagueRacerData* human = league.AddRacer(1);
    // Field n gets 10 + n, so two fields swapped on the way to the player info would show.
    for (std::uint32_t n = 1; n <= 7; ++n)
        human->Set(n, 10 + n);
    league.AddRacer(7);
    CAppGameDataOptions& options = m_data->GetGameData().GetOptions();
    // One volume lies above the range 0..1 and one below it, so both ends of the clamp are tested.
    options.m_fMusicVolume = 1.7f;
    options.m_fEffectsVolume = -0.2f;
    options.m_ucFlag1 = 2;

    ASSERT_TRUE(m_data->SetupGameRun());
    CGameRunSettings& run = *m_data->GetGameRunSettings();
    EXPECT_EQ(run.m_fMusicVolume, 1.0f);
    EXPECT_EQ(run.m_fEffectsVolume, 0.0f);
    EXPECT_EQ(run.m_ucOptionFlag1, 0) << "only 1 counts as set";
    EXPECT_EQ(run.m_ucOptionFlag2, 1);
    EXPECT_EQ(run.m_iTrackId, 2);
    EXPECT_EQ(run.m_uiTimeOfDay, 6u);
    EXPECT_EQ(run.m_uiLapCount, 3u);
    EXPECT_EQ(run.GetPlayMode(), CGameRunSettings::PLAY_MODE_VERSUS_COP);
    EXPECT_EQ(run.GetDamageSwitch(), 0u);
    EXPECT_EQ(run.m_fValueF, 240.0f);
    // Run types other than 0 and 1 race the track of league race 1 (track 1);
    // 0 and 1 the track of their own track id.
    EXPECT_STREQ(run.GetTrackIniFileName().GetChars(), "t1.ini");
    EXPECT_STREQ(run.GetTrackNifName().GetChars(), "t1.opt");
    for (std::uint32_t type : {0u, 1u}) {
        // Only the run type changes, without a new set-up: the file names are worked out from the
        // current type at each call.
        run.m_uiRunType = type;
        EXPECT_STREQ(run.GetTrackIniFileName().GetChars(), "t2.ini") << type;
        EXPECT_STREQ(run.GetTrackNifName().GetChars(), "t2.opt") << type;
    }
    run.m_uiRunType = 3;
    EXPECT_STREQ(run.GetTrackNifName().GetChars(), "t1.opt");

    ASSERT_EQ(run.GetPlayerInfos().GetSize(), 2u);
    const CPlayerInfo* info = run.FindPlayerInfo(1);
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->IsHuman());
    EXPECT_EQ(info->m_uiCarId, 11u);         // R1
    EXPECT_EQ(info->m_uiPaint, 12u);         // R2
    EXPECT_EQ(info->m_uiPreset, 13u);        // R3
    EXPECT_EQ(info->m_fTurboReserve, 15.0f); // R5
    EXPECT_EQ(info->m_uiRole, 16u);          // R6
    EXPECT_EQ(info->m_uiStartPosition, 17u); // R7
    EXPECT_EQ(info->m_uiValueP4, 0u);
    // This 2 is the league's difficulty; no field of the racer was set to it.
    EXPECT_EQ(info->m_uiDifficulty, 2u);
    EXPECT_EQ(run.FindPlayerInfo(7)->m_fTurboReserve, 1.0f);

    // The caller owns the iterators that the settings create.
    std::unique_ptr<CGameRunSettings::PlayerInfoIterator> humans(run.CreateHumanIterator());
    std::unique_ptr<CGameRunSettings::PlayerInfoIterator> computers(run.CreateComputerIterator());
    CVoskRCPtr<CPlayerInfo> current;
    humans->First();
    humans->Current(current);
    EXPECT_EQ(current->m_uiKind, 1u);
    humans->Next();
    // One step ends the walk, since racer 7 is no human and is passed over.
    EXPECT_TRUE(humans->IsDone());
    computers->First();
    computers->Current(current);
    EXPECT_EQ(current->m_uiKind, 7u);

    // Reset keeps play mode, traffic and police.
    run.Reset();
    // A track id of -1 means that no track is set.
    EXPECT_EQ(run.m_iTrackId, -1);
    EXPECT_EQ(run.GetPlayerInfos().GetSize(), 0u);
    EXPECT_EQ(run.GetPlayMode(), CGameRunSettings::PLAY_MODE_VERSUS_COP);
    EXPECT_EQ(run.m_ucTraffic, 1);
    // Back to 1 from the 0 it had after the set-up, unlike the play mode, which is kept.
    EXPECT_EQ(run.GetDamageSwitch(), 1u);
}

TEST_F(GameRunSettingsTest, BadRaceIndexFailsAndChangesNothing)
{
    CAppLeagueData& league = m_data->GetLeagueData();
    league.AddRace()->m_uiTrackId = 3;
    // With one race only index 0 is valid, so 1 is the first index out of range.
    league.m_uiCurrentRace = 1;
    CGameRunSettings& run = *m_data->GetGameRunSettings();
    // Differs from the league's track 3, so a set-up that copied something before it failed would
    // show.
    run.m_iTrackId = 2;
    EXPECT_FALSE(m_data->SetupGameRun());
    EXPECT_EQ(run.m_iTrackId, 2);
    league.m_uiCurrentRace = 0;
    EXPECT_TRUE(m_data->SetupGameRun());
    EXPECT_EQ(run.m_iTrackId, 3);
    // An empty league has no valid index at all, so the set-up must fail again.
    league.Reset();
    EXPECT_EQ(league.GetRaceCount(), 0u);
    EXPECT_FALSE(m_data->SetupGameRun());
}

TEST_F(GameRunSettingsTest, TrackFilesAreCachedTwoAtATime)
{
    WriteFile("data/Tracks/t1.ini", "[WaypointSystem]\r\nFlipRoadSide=1\r\n");
    WriteFile("data/Tracks/t2.ini", "[WaypointSystem]\r\nFlipRoadSide=0\r\n");
    CGameRunSettings& run = *m_data->GetGameRunSettings();
    run.m_iTrackId = 1;
    CVoskIniFile* a = run.GetTrackIniFile();
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->GetBool("WaypointSystem", "FlipRoadSide", false));
    run.m_iTrackId = 2;
    CVoskIniFile* b = run.GetTrackIniFile();
    ASSERT_NE(b, nullptr);
    // The second file must get a place of its own, as a is used again below.
    EXPECT_NE(a, b);
    // Changed on disk: a file read again would show it.
    WriteFile("data/Tracks/t1.ini", "[WaypointSystem]\r\nFlipRoadSide=0\r\n");
    run.m_iTrackId = 1;
    EXPECT_EQ(run.GetTrackIniFile(), a) << "the previous file, not read again";
    EXPECT_TRUE(a->GetBool("WaypointSystem", "FlipRoadSide", false));
    run.m_iTrackId = 2;
    // Going back to track 1 has not pushed out track 2: both files stay held while the run
    // alternates between them.
    EXPECT_EQ(run.GetTrackIniFile(), b);
    EXPECT_EQ(CGameRunSettings::FromApplication(nullptr), nullptr);
}

} // namespace
