// Game-run settings: reset values and the track ini cache of two files.
#include "gamedata/GameRunSettings.h"
#include "foundation/VoskIniFileSystem.h"
#include "gamedata/AppDataManager.h"
#include "support/EngineFileFixture.h"

#include <gtest/gtest.h>

namespace {

class GameRunSettingsTest : public EngineFileTest {};

TEST_F(GameRunSettingsTest, ResetTurnsTheSwitchesOnAndKeepsThePlayMode)
{
    CAppDataManager data;
    CGameRunSettings* run = data.GetGameRunSettings();
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(CGameRunSettings::FromApplication(nullptr), nullptr);
    run->SetPlayMode(CGameRunSettings::PLAY_MODE_VERSUS_COP);
    run->SetOptionSwitch(1, 0);
    run->SetOptionSwitch(9, 5); // out of range: ignored
    EXPECT_EQ(run->GetOptionSwitch(1), 0u);
    EXPECT_EQ(run->GetOptionSwitch(9), 0u);
    run->Reset();
    EXPECT_EQ(run->GetOptionSwitch(1), 1u);
    EXPECT_EQ(run->GetPlayMode(), CGameRunSettings::PLAY_MODE_VERSUS_COP);
}

TEST_F(GameRunSettingsTest, TrackIniFilesAreCachedTwoAtATime)
{
    WriteFile("a.ini", "[WaypointSystem]\r\nFlipRoadSide=1\r\n");
    WriteFile("b.ini", "[WaypointSystem]\r\nFlipRoadSide=0\r\n");
    CGameRunSettings run;
    EXPECT_EQ(run.GetTrackIniFile(), nullptr) << "no track yet";
    run.SetTrackIniPath(VoskString("a.ini"));
    CVoskIniFile* a = run.GetTrackIniFile();
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->GetBool("WaypointSystem", "FlipRoadSide", false));
    run.SetTrackIniPath(VoskString("b.ini"));
    CVoskIniFile* b = run.GetTrackIniFile();
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    run.SetTrackIniPath(VoskString("A.INI"));
    EXPECT_EQ(run.GetTrackIniFile(), a) << "the previous file, found again by its path";
    run.SetTrackIniPath(VoskString("b.ini"));
    EXPECT_EQ(run.GetTrackIniFile(), b);
    CVoskIniFileSystem::CloseFile("a.ini");
    CVoskIniFileSystem::CloseFile("b.ini");
}

} // namespace
