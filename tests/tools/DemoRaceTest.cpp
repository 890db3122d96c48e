// The demo track as a race: its grid, cop place and lines load through the
// race's own types in every play mode, without a creation error.
#include "TrackFilesFixture.h"
#include "TrackRace.h"

#include "level/RaceGameLevel.h"
#include "race/control/AppLevel.h"
#include "vehicle/player/AppGOStartPosition.h"
#include "vehicle/player/AppVehicleDetectionPhantom.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

class DemoRaceTest : public TrackFilesTest {};

TEST_F(DemoRaceTest, GridCopAndLinesLoadInEveryPlayMode)
{
    for (const char* mode : {"Race", "TimeTrial", "Duel", "VersusCop"}) {
        SCOPED_TRACE(mode);
        CRaceTrackController::SSettings settings;
        settings.m_kSceneFile = VoskString(content::kTrackSceneFile);
        settings.m_kTrackIniFile = VoskString(content::kTrackIniFile);
        settings.m_kPlayMode = VoskString(mode);
        CVoskRCPtr<CRaceTrackController> race = new CRaceTrackController(settings, nullptr);
        ASSERT_TRUE(race->LoadNow()) << race->GetLoadError().GetChars();
        for (const VoskString& error : race->GetCreationErrors())
            ADD_FAILURE() << error.GetChars();
        CVoskGameLevel* level = race->GetLevel();

        // Six places in start order, the player's car first, all behind the
        // line and hidden.
        auto* grid = dynamic_cast<CAppGOStartPositionType*>(level->FindType(VoskString("PlayerStart")));
        ASSERT_NE(grid, nullptr);
        ASSERT_EQ(grid->GetStartPositionCount(), std::uint32_t(content::kGridPlaces));
        const NiPoint3 line = content::TrackFrameAt(content::kStartFinishDistance).centre;
        const NiPoint3 forward = content::TrackFrameAt(content::kStartFinishDistance).forward;
        for (std::uint32_t i = 0; i < grid->GetStartPositionCount(); ++i) {
            const AppStartPosition* place = grid->GetStartPosition(i);
            EXPECT_EQ(place->m_iStartOrder, std::int32_t(i + 1));
            EXPECT_STREQ(place->m_strCarName.GetChars(), i == 0 ? "kestrel" : "heron");
            EXPECT_LT((place->m_spNode->GetTranslate() - line).Dot(forward), -20.0f) << i;
            EXPECT_TRUE(place->m_spNode->GetAppCulled()) << i;
        }
        auto* cops = dynamic_cast<CAppGOStartPositionCopType*>(level->FindType(VoskString("Cop")));
        ASSERT_NE(cops, nullptr);
        ASSERT_EQ(cops->GetStartPositionCount(), 1u);
        EXPECT_EQ(cops->GetStartPosition(0)->m_iCopType, AppCopStartPosition::COP_STATE);

        // The line and two checkpoints, numbered 0, 1, 2; the race starts in
        // the line's chunk.
        CAppVehicleDetectionPhantomObjectType* lines = CAppVehicleDetectionPhantomObjectType::FindIn(level);
        ASSERT_NE(lines, nullptr);
        std::map<std::int32_t, std::string> functions;
        for (std::uint32_t i = 0; i < lines->GetPhantomCount(); ++i)
            if (CAppVehicleDetectionPhantomObject* phantom = lines->GetPhantom(i))
                functions[phantom->GetNumber()] = phantom->GetFunction().GetChars();
        const std::map<std::int32_t, std::string> expected = {
            {0, "StartFinish"}, {1, "CheckPoint"}, {2, "CheckPoint"}};
        EXPECT_EQ(functions, expected);
        EXPECT_EQ(dynamic_cast<CAppLevel*>(level)->GetStartChunkIndex(), 0);
    }
}

} // namespace
