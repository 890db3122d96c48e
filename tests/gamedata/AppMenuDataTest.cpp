// Menu data: championships copied out of the tables, the colour table, the
// staged car and track loaders over the active ids, colour sets with their
// defaults and bounds, and ids that do not fit the fixed entry arrays.
#include "gamedata/AppMenuData.h"

#include "GameDataTestTables.h"
#include "foundation/VoskIniFile.h"
#include "gamedata/AppFixedDatabase.h"
#include "gamedata/GameDataLog.h"
#include "vehicle/graphics/GraphicalVehicle.h"

#include <gtest/gtest.h>

namespace {

class AppMenuDataTest : public GameDataTablesTest {
protected:
    void Init(const char* activeData)
    {
        WriteGameDataTables(3, 8);
        ASSERT_TRUE(m_kDb.Load());
        m_spSettings = new CVoskIniFakeFile("korvu04.ini", VoskString(activeData));
        m_kMenu.SetMainSettings(m_spSettings.Get());
        m_kMenu.Init(m_kDb);
    }
    // Runs a staged loader as the loading window does; the number of steps.
    template <class Loader>
    int RunStaged(Loader load)
    {
        std::int32_t cursor = -1;
        if (!load(cursor))
            return 0;
        const std::int32_t total = cursor;
        std::int32_t step = 0;
        int steps = 0;
        do
            ++steps;
        while (load(step) && steps <= total);
        return steps;
    }
    CAppFixedDatabase m_kDb;
    CVoskRCPtr<CVoskIniFile> m_spSettings;
    CAppMenuData m_kMenu;
};

TEST_F(AppMenuDataTest, ChampionshipsAndColourTable)
{
    WriteFile("data/ini/MenuColorTable.ini", "[A]\nFrom=255,0,0\nTo=0,0,255\n[B]\nFrom=1,2,3\n[C]\nTo=1,1,1\n"
                                             "[D]\nFrom=0,255,0\nTo=255,255,255\n");
    Init("");
    EXPECT_TRUE(m_kMenu.IsModified());
    EXPECT_FALSE(m_kMenu.SetModified(true));
    EXPECT_TRUE(m_kMenu.SetModified(false));
    EXPECT_EQ(m_kMenu.m_auiMainMenuPositions[0], 1u);

    const CAppMenuDataChampionship& first = m_kMenu.GetChampionship(0);
    EXPECT_EQ(first.m_ucLoaded, 1);
    EXPECT_EQ(first.m_iUnlockCarId, 3);
    const CAppMenuDataLeague& league = first.m_akLeagues[0];
    EXPECT_EQ(league.m_iDescriptionId, 5);
    EXPECT_EQ(league.m_ucPolice, 1);
    ASSERT_EQ(league.m_kRaces.size(), 2u);
    EXPECT_EQ(league.m_kRaces[1].m_iTrackId, 2);
    EXPECT_EQ(league.m_kRaces[1].m_iLaps, 5);
    ASSERT_EQ(league.m_kAvailableCarIds.size(), 2u);
    // League2Id..League4Id are 0: the first league, as the keys resolve.
    EXPECT_EQ(first.m_akLeagues[3].m_iDescriptionId, 5);
    EXPECT_EQ(m_kMenu.GetChampionship(1).m_ucLoaded, 0);
    m_kMenu.Shutdown();
    EXPECT_EQ(m_kMenu.GetChampionship(0).m_ucLoaded, 0);

    ASSERT_EQ(m_kMenu.GetColorTableCount(), 2u) << "sections lacking From or To are skipped";
    EXPECT_FLOAT_EQ(m_kMenu.GetColorTableAt(0).m_kFrom.r, 1.0f);
    EXPECT_FLOAT_EQ(m_kMenu.GetColorTableAt(0).m_kTo.b, 1.0f);
    EXPECT_FLOAT_EQ(m_kMenu.GetColorTableAt(1).m_kFrom.g, 1.0f);
}

TEST_F(AppMenuDataTest, NoActiveTracksStopsAtOnce)
{
    Init("[Active Data]\nTrackIds=\n");
    std::int32_t cursor = -1;
    EXPECT_FALSE(m_kMenu.LoadNextTrackEntry(cursor));
    EXPECT_EQ(cursor, 0);
}

TEST_F(AppMenuDataTest, StagedLoadersLoadTheActiveEntries)
{
    // The colour sets are those of the graphics settings the race draws the
    // car from, not sets the vehicle file itself may hold.
    WriteFile("data/vehicle/car2_0.ini",
              "[high]\ngraphicsinifilename=car2_graphics.ini\n"
              "[colorsets]\nsetcount=1\n[colorset_0]\narraycount=1\ncolor_1=0,0,0\n");
    WriteFile("data/vehicle/car2_graphics.ini",
              "[colorsets]\nsetcount=2\n[colorset_0]\narraycount=2\ncolor_1=255,0,0\n"
              "[colorset_1]\narraycount=1\n");
    WriteFile("data/vehicle/car5_0.ini", "[high]\ngraphicsinifilename=car5_graphics.ini\n");
    WriteFile("data/vehicle/car5_graphics.ini",
              "[colorsets]\nsetcount=100000\n[colorset_0]\narraycount=99999\n");
    // Ids beyond the arrays and ids no record holds are not entries.
    Init("[Active Data]\nTrackIds=3,1,25\nCarIds=2,5,9,41\n");
    const std::uint32_t before = GameDataDiagnosticCount();
    EXPECT_EQ(RunStaged([&](std::int32_t& c) { return m_kMenu.LoadNextTrackEntry(c); }), 2);
    EXPECT_EQ(GameDataDiagnosticCount(), before + 1) << "track 25";
    EXPECT_EQ(RunStaged([&](std::int32_t& c) { return m_kMenu.LoadNextCarEntry(c); }), 2);

    const CAppMenuDataVehicleColor& car = m_kMenu.GetCarEntry(1);
    EXPECT_TRUE(car.IsLoaded());
    EXPECT_EQ(car.GetPreviewModel(), nullptr) << "no menu model in this data";
    ASSERT_EQ(car.GetColorSets().size(), 2u);
    ASSERT_EQ(car.GetColorSets()[0].GetSize(), 2u);
    EXPECT_FLOAT_EQ(car.GetColorSets()[0][0].r, 1.0f);
    // A missing colour key reads white, as the car's own reading does.
    EXPECT_FLOAT_EQ(car.GetColorSets()[0][1].g, 1.0f);
    EXPECT_EQ(car.GetColorSets()[1].GetSize(), 1u);
    const CAppMenuDataVehicleColor& absurd = m_kMenu.GetCarEntry(4);
    ASSERT_EQ(absurd.GetColorSets().size(),
              static_cast<std::size_t>(CVoskGameObjectGraphicalVehicle::kMaxColorSets));
    EXPECT_EQ(absurd.GetColorSets()[0].GetSize(),
              static_cast<std::uint32_t>(CVoskGameObjectGraphicalVehicle::kMaxColors));
    EXPECT_FALSE(m_kMenu.GetCarEntry(0).IsLoaded());
    m_kMenu.ResetCarEntries();
    EXPECT_FALSE(m_kMenu.GetCarEntry(1).IsLoaded());
}

TEST_F(AppMenuDataTest, ChampionshipIdsBeyondTheArrayAreSkipped)
{
    CAppFixedDatabase db;
    WriteGameDataTables(3, 8);
    WriteFile("data/Common/Championship.ini", "[Championship]\nChampionshipCount=2\n[Championship0]\nId=9\n"
                                              "[Championship1]\nId=2\nUnlockTrackId=3\n");
    ASSERT_TRUE(db.Load());
    CAppMenuData menu;
    const std::uint32_t before = GameDataDiagnosticCount();
    menu.Init(db);
    EXPECT_EQ(GameDataDiagnosticCount(), before + 1);
    EXPECT_EQ(menu.GetChampionship(1).m_iUnlockTrackId, 3);
    EXPECT_EQ(menu.GetChampionship(0).m_ucLoaded, 0);
}

// What the screens keep between visits: ids and kinds outside their arrays
// keep nothing and read 0, the save switch tells whether it changed, and the
// current championship is found only when its entry was loaded.
TEST_F(AppMenuDataTest, SelectionsKeptBetweenScreens)
{
    Init("");
    EXPECT_TRUE(m_kMenu.IsSaveEnabled());
    EXPECT_FALSE(m_kMenu.SetSaveEnabled(true));
    EXPECT_TRUE(m_kMenu.SetSaveEnabled(false));
    EXPECT_FALSE(m_kMenu.SetSaveEnabled(false));

    m_kMenu.SetCarColor(1, 3);
    m_kMenu.SetCarColor(40, 2);
    for (const std::int32_t id : {0, 41, -1, 1000})
        m_kMenu.SetCarColor(id, 9);
    EXPECT_EQ(m_kMenu.GetCarColor(1), 3);
    EXPECT_EQ(m_kMenu.GetCarColor(40), 2);
    EXPECT_EQ(m_kMenu.GetCarColor(2), 0);
    EXPECT_EQ(m_kMenu.GetCarColor(41), 0);

    m_kMenu.SetMediaPosition(3, 4);
    m_kMenu.SetMediaPosition(0, 7);
    m_kMenu.SetMediaPosition(4, 7);
    EXPECT_EQ(m_kMenu.GetMediaPosition(3), 4);
    EXPECT_EQ(m_kMenu.GetMediaPosition(1), 0);
    EXPECT_EQ(m_kMenu.GetMediaPosition(4), 0);

    m_kMenu.m_kFilmPath = VoskString("Video/Film1.avi");
    EXPECT_STREQ(m_kMenu.GetSelectedVideoName().GetChars(), "Video/Film1.avi");
    m_kMenu.m_kVideoName = VoskString("Video/Other.avi");
    EXPECT_STREQ(m_kMenu.GetSelectedVideoName().GetChars(), "Video/Other.avi");

    ASSERT_NE(m_kMenu.FindCurrentChampionship(), nullptr);
    m_kMenu.SetChampionshipCounter(0, 2);
    EXPECT_EQ(m_kMenu.GetChampionshipCounter(0), 2u);
    EXPECT_EQ(m_kMenu.GetChampionshipCounter(4), 0u);
    m_kMenu.m_uiCurrentChampionship = 3; // no such record in the tables
    EXPECT_EQ(m_kMenu.FindCurrentChampionship(), nullptr);
    m_kMenu.m_uiCurrentChampionship = 0xFFFFFFFFu;
    EXPECT_EQ(m_kMenu.FindCurrentChampionship(), nullptr);

    m_kMenu.Init(m_kDb); // a new start forgets the choices
    EXPECT_TRUE(m_kMenu.IsSaveEnabled());
    EXPECT_EQ(m_kMenu.GetCarColor(1), 0);
    EXPECT_TRUE(m_kMenu.GetSelectedVideoName().IsEmpty());
}

} // namespace
