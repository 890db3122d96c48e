// The front end's race set-ups: the league data each choice gives (racers,
// cars, colours, roles, start positions, laps, targets), the seeded draws of
// the opponents, and the choices that cannot make a race, which are refused
// with the league data left empty.
#include "menu/game/frontend/AppFrontEndRaceSetUp.h"

#include "foundation/VoskIniFile.h"
#include "gamedata/AppFixedDatabase.h"
#include "gamedata/AppGameData.h"
#include "gamedata/AppMenuData.h"
#include "gamedata/GameDataTestTables.h"
#include "gamedata/LeagueData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class RaceSetUpTest : public GameDataTablesTest {
protected:
    void SetUp() override
    {
        GameDataTablesTest::SetUp();
        WriteGameDataTables(3, 8);
        ASSERT_TRUE(m_kDb.Load());
        m_kGame.Init(m_kDb);
        m_kMenu.SetMainSettings(Settings(""));
        m_kMenu.Init(m_kDb);
        Quick().m_uiTrackIndex = 0;
        Quick().m_uiCarIndex1 = 0;
        Quick().m_uiCarIndex2 = 1;
    }
    CVoskIniFile* Settings(const std::string& text)
    {
        m_spSettings = new CVoskIniFakeFile("korvu04.ini", VoskString(text.c_str()));
        return m_spSettings.Get();
    }
    CAppGameDataQuickRace& Quick() { return m_kGame.GetQuickRace(); }
    CAppFrontEndRaceSetUp Races(std::uint32_t seed = 7)
    {
        return CAppFrontEndRaceSetUp(m_kDb, m_kGame, m_kMenu, m_spSettings.Get(), seed);
    }
    struct SRacer {
        std::uint32_t number, car, colour, preset, role, start;
        bool operator==(const SRacer&) const = default;
    };
    std::vector<SRacer> Racers() const
    {
        std::vector<SRacer> out;
        for (std::uint32_t i = 0; i < m_kLeague.GetRacerCount(); ++i) {
            const CAppLeagueRacerData* r = m_kLeague.GetRacer(i);
            out.push_back({r->m_uiRacerId, r->Get(1), r->Get(2), r->Get(3), r->Get(6), r->Get(7)});
        }
        return out;
    }

    CAppFixedDatabase m_kDb;
    CAppGameData m_kGame;
    CAppMenuData m_kMenu;
    CAppLeagueData m_kLeague;
    CVoskRCPtr<CVoskIniFile> m_spSettings;
};

TEST(RaceSetUpTables, LapsAndChaseTimes)
{
    const std::uint32_t laps[] = {2, 4, 6, 8, 8, 3, 0, 0};
    for (std::uint32_t choice = 0; choice < std::size(laps); ++choice)
        EXPECT_EQ(CAppFrontEndRaceSetUp::LapsOfChoice(choice), laps[choice]) << choice;
    EXPECT_EQ(CAppFrontEndRaceSetUp::LapsOfChoice(0xFFFFFFFFu), 0u);
    EXPECT_EQ(CAppFrontEndRaceSetUp::ChaseTargetTime(0), 300.0f);
    EXPECT_EQ(CAppFrontEndRaceSetUp::ChaseTargetTime(1), 240.0f);
    EXPECT_EQ(CAppFrontEndRaceSetUp::ChaseTargetTime(2), 210.0f);
    EXPECT_EQ(CAppFrontEndRaceSetUp::ChaseTargetTime(3), 0.0f);
}

// The first group holding the player's car gives the opponents: its two
// other ids in drawn order and one more in the player's car, colours 0, 1, 2;
// the player starts behind them. The same seed draws the same order.
TEST_F(RaceSetUpTest, QuickRaceDrawsOpponentsFromThePlayersGroup)
{
    Settings("[QuickRaceGroup]\ngroup0=5,6\ngroup1=7,1,8\ngroup2=1,4\n");
    Quick().m_uiLapChoice = 5;
    Quick().m_uiTimeOfDay = 2;
    Quick().m_uiPaint1 = 2;
    m_kGame.GetOptions().m_uiPlayer1Preset = 3;
    ASSERT_TRUE(Races(11).SetUpQuickRace(m_kLeague)) << Races().GetRefusal().GetChars();

    ASSERT_EQ(m_kLeague.GetRaceCount(), 1u);
    EXPECT_EQ(m_kLeague.GetRace(0)->m_uiTrackId, 1u);
    EXPECT_EQ(m_kLeague.GetRace(0)->m_uiLapCount, 3u);
    EXPECT_EQ(m_kLeague.GetRace(0)->m_uiTimeOfDay, 2u);
    EXPECT_EQ(m_kLeague.m_fValueF, 55.0f); // the track's best lap
    EXPECT_EQ(m_kLeague.m_uiRunType, 0u);

    const std::vector<SRacer> racers = Racers();
    ASSERT_EQ(racers.size(), 4u);
    std::vector<std::uint32_t> cars;
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(racers[i].number, 3 + i);
        EXPECT_EQ(racers[i].colour, i);
        EXPECT_EQ(racers[i].start, i);
        EXPECT_EQ(racers[i].preset, 0u);
        EXPECT_EQ(racers[i].role, 0u);
        cars.push_back(racers[i].car);
    }
    std::vector<std::uint32_t> sorted = cars;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::uint32_t>{1, 7, 8}));
    EXPECT_EQ(racers[3], (SRacer{1, 1, 2, 3, 0, 3}));

    CAppLeagueData again;
    ASSERT_TRUE(Races(11).SetUpQuickRace(again));
    for (std::uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(again.GetRacer(i)->Get(1), cars[i]);
}

// Lists short of three opponents fill up with the player's car; an id the
// Cars table lacks never reaches the race.
TEST_F(RaceSetUpTest, ShortAndUnknownGroupsFillWithThePlayersCar)
{
    const char* cases[] = {"", "[QuickRaceGroup]\ngroup0=5,6\n", "[QuickRaceGroup]\ngroup3=99,1,0,-4\n"};
    for (const char* settings : cases) {
        Settings(settings);
        ASSERT_TRUE(Races().SetUpQuickRace(m_kLeague)) << settings;
        const std::vector<SRacer> racers = Racers();
        ASSERT_EQ(racers.size(), 4u) << settings;
        for (std::uint32_t i = 0; i < 3; ++i)
            EXPECT_EQ(racers[i].car, 1u) << settings;
    }
}

TEST_F(RaceSetUpTest, TwoPlayersRaceADuelAndTimeTrialHasThePlayerAlone)
{
    Quick().m_uiPlayerMode = 1;
    Quick().m_uiPlayMode = 0;
    Quick().m_uiPaint2 = 3;
    m_kGame.GetOptions().m_uiPlayer2Preset = 4;
    ASSERT_TRUE(Races().SetUpQuickRace(m_kLeague));
    EXPECT_EQ(m_kLeague.m_uiPlayMode, 2u);
    EXPECT_EQ(Racers(), (std::vector<SRacer>{{1, 1, 0, 1, 2, 0}, {2, 2, 3, 4, 2, 1}}));

    Quick().m_uiPlayerMode = 0;
    Quick().m_uiPlayMode = 1;
    Quick().m_uiTrackIndex = 2; // no highscores on track 3
    ASSERT_TRUE(Races().SetUpQuickRace(m_kLeague));
    EXPECT_EQ(Racers(), (std::vector<SRacer>{{1, 1, 0, 1, 1, 3}}));
    EXPECT_EQ(m_kLeague.m_fValueF, 0.0f);
}

TEST_F(RaceSetUpTest, ChaseTakesAFugitiveAndItsDifficultysTime)
{
    Settings("[FugitiveVehicles]\norder=4,5,6\n");
    Quick().m_uiPlayMode = 3;
    Quick().m_uiRole = 3;
    const float times[] = {300.0f, 240.0f, 210.0f};
    for (std::uint32_t difficulty = 0; difficulty < 3; ++difficulty) {
        Quick().m_uiCopTimeChoice = difficulty;
        ASSERT_TRUE(Races().SetUpQuickRace(m_kLeague));
        EXPECT_EQ(m_kLeague.m_fValueF, times[difficulty]);
        const std::vector<SRacer> racers = Racers();
        ASSERT_EQ(racers.size(), 2u);
        EXPECT_EQ(racers[0].number, 3u);
        EXPECT_EQ(racers[0].role, 4u);
        EXPECT_GE(racers[0].car, 4u);
        EXPECT_LE(racers[0].car, 6u);
        EXPECT_EQ(racers[1], (SRacer{1, 1, 0, 1, 3, 3}));
    }
}

// Choices that leave a race without its other side, its track or its car
// are refused: the league data is left empty and says nothing to race.
TEST_F(RaceSetUpTest, RefusedChoicesLeaveNoRace)
{
    struct SCase {
        const char* name;
        const char* settings;
        std::uint32_t playMode, role, track, car;
    };
    const SCase cases[] = {
        {"empty fugitive list", "[FugitiveVehicles]\norder=\n", 3, 3, 0, 0},
        {"fugitives unknown", "[FugitiveVehicles]\norder=40,0\n", 3, 3, 0, 0},
        {"chase without police", "[FugitiveVehicles]\norder=4\n", 3, 0, 0, 0},
        {"one-player duel", "", 2, 0, 0, 0},
        {"track without record", "", 0, 0, 30, 0},
        {"car without record", "", 0, 0, 0, 20},
    };
    for (const SCase& c : cases) {
        Settings(c.settings);
        Quick().m_uiPlayMode = c.playMode;
        Quick().m_uiRole = c.role;
        Quick().m_uiTrackIndex = c.track;
        Quick().m_uiCarIndex1 = c.car;
        CAppFrontEndRaceSetUp races = Races();
        EXPECT_FALSE(races.SetUpQuickRace(m_kLeague)) << c.name;
        EXPECT_FALSE(races.GetRefusal().IsEmpty()) << c.name;
        EXPECT_EQ(m_kLeague.GetRaceCount(), 0u) << c.name;
        EXPECT_EQ(m_kLeague.GetRacerCount(), 0u) << c.name;
    }
}

TEST_F(RaceSetUpTest, PoliceChaseForTwoGivesEachPlayerASide)
{
    Quick().m_uiPlayerMode = 1;
    Quick().m_uiPlayMode = 3;
    for (const std::uint32_t category : {3u, 4u}) {
        Quick().m_uiRole = category;
        ASSERT_TRUE(Races().SetUpRoleRace(m_kLeague));
        const std::vector<SRacer> racers = Racers();
        ASSERT_EQ(racers.size(), 2u);
        EXPECT_EQ(racers[0].role, category == 3 ? 3u : 4u);
        EXPECT_EQ(racers[1].role, category == 3 ? 4u : 3u);
        EXPECT_EQ(racers[1].start, 1u);
    }
    Quick().m_uiPlayerMode = 0;
    EXPECT_FALSE(Races().SetUpRoleRace(m_kLeague));
    EXPECT_EQ(m_kLeague.GetRaceCount(), 0u);
}

// The league of the current championship: its races in order, its opponents
// without the league car, colours running on from the chosen colour. An
// index kept from an earlier run that names no league is refused.
TEST_F(RaceSetUpTest, LeagueRaceFromTheCurrentChampionship)
{
    m_kMenu.m_uiChampionshipCar = 1; // car 2
    m_kMenu.m_uiChampionshipPaint = 2;
    ASSERT_TRUE(Races().SetUpLeagueRace(m_kLeague)) << Races().GetRefusal().GetChars();
    EXPECT_EQ(m_kLeague.m_uiRunType, 1u);
    EXPECT_EQ(m_kLeague.m_ucPolice, 1);
    ASSERT_EQ(m_kLeague.GetRaceCount(), 2u);
    EXPECT_EQ(m_kLeague.GetRace(1)->m_uiTrackId, 2u);
    EXPECT_EQ(m_kLeague.GetRace(1)->m_uiLapCount, 5u);
    const std::vector<SRacer> racers = Racers();
    ASSERT_EQ(racers.size(), 4u);
    std::vector<std::uint32_t> cars;
    for (std::uint32_t i = 0; i < 3; ++i) {
        cars.push_back(racers[i].car);
        EXPECT_EQ(racers[i].colour, (3 + i) % 4);
    }
    std::sort(cars.begin(), cars.end());
    EXPECT_EQ(cars, (std::vector<std::uint32_t>{2, 2, 3}));
    EXPECT_EQ(racers[3], (SRacer{1, 2, 2, 1, 0, 3}));

    for (const std::uint32_t championship : {1u, 4u, 0xFFFFFFFFu}) {
        m_kMenu.m_uiCurrentChampionship = championship;
        EXPECT_FALSE(Races().SetUpLeagueRace(m_kLeague)) << championship;
        EXPECT_EQ(m_kLeague.GetRaceCount(), 0u);
    }
    m_kMenu.m_uiCurrentChampionship = 0;
    m_kMenu.SetChampionshipCounter(0, 7); // no such league
    EXPECT_FALSE(Races().SetUpLeagueRace(m_kLeague));
}

} // namespace
