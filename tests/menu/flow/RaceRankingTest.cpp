// The race's results in the league records: outcomes forced by a cheat, the
// ranking by total loss, place and race time, the chase decided between its
// two sides, and racers the league does not list.
#include "menu/flow/RaceRanking.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A league with a record per racer id (role R6 as given).
struct League {
    League(std::initializer_list<std::pair<std::uint32_t, std::int32_t>> racers, std::uint32_t playMode = 0)
    {
        data.m_uiPlayMode = playMode;
        for (const auto& [id, role] : racers)
            data.AddRacer(id)->Set(6, static_cast<std::uint32_t>(role));
    }
    const CAppLeagueRacerData& Record(std::uint32_t id) const { return *data.FindRacerData(id); }
    CAppLeagueData data;
};

SRaceRankingRacer Racer(std::int32_t id, bool finished, std::int32_t place, float time, std::int32_t role = 0)
{
    SRaceRankingRacer racer;
    racer.m_iRacerId = id;
    racer.m_iRole = role;
    racer.m_bFinished = finished;
    racer.m_iPlace = place;
    racer.m_fRaceTime = time;
    racer.m_fBestLap = time / 3.0f;
    racer.m_fRaceDistance = 100.0f;
    return racer;
}

} // namespace

// The five outcomes a cheat forces outside the chase: the humans (1 and 2)
// at the top or the bottom in record order, the others on the rest; "with
// highscore" gives the humans laps x reference; 5 wrecks them. The value is
// used once.
TEST(RaceRankingTest, ForcedOutcomesPlaceTheHumansAtTheTopOrTheBottom)
{
    const struct {
        std::uint32_t forced;
        std::uint32_t positions[4]; // records 1, 3, 2, 4
        std::uint32_t humanStatus;
        float humanTime, humanBest;
    } cases[] = {
        {1, {1, 4, 2, 3}, 0, 0.0f, 0.0f}, {2, {1, 4, 2, 3}, 0, 3 * 54.0f, 54.0f},
        {3, {4, 1, 3, 2}, 0, 0.0f, 0.0f}, {4, {4, 1, 3, 2}, 0, 3 * 54.0f, 54.0f},
        {5, {4, 1, 3, 2}, 1, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.forced);
        League league({{1, 0}, {3, 0}, {2, 0}, {4, 0}});
        league.data.m_uiForcedResult = c.forced;
        std::vector<SRaceRankingRacer> racers = {Racer(1, true, 3, 80.0f), Racer(3, true, 0, 70.0f)};
        CAppRaceRanking().Rank(racers, league.data, 54.0f, 3);
        const std::uint32_t ids[] = {1, 3, 2, 4};
        for (int i = 0; i < 4; ++i) {
            const CAppLeagueRacerData& record = league.Record(ids[i]);
            const bool human = ids[i] <= 2;
            EXPECT_EQ(record.GetPosition(), c.positions[i]) << "racer " << ids[i];
            EXPECT_EQ(record.GetStatus(), human ? c.humanStatus : 0u) << "racer " << ids[i];
            EXPECT_EQ(record.GetRaceTime(), human ? c.humanTime : 0.0f) << "racer " << ids[i];
            EXPECT_EQ(record.GetBestLap(), human ? c.humanBest : 0.0f) << "racer " << ids[i];
        }
        EXPECT_EQ(league.data.m_uiForcedResult, 0u);
    }
}

// In the chase a forced outcome only decides who lost: 1 and 2 against the
// chased side, 3 to 5 against the chaser; places and times stay.
TEST(RaceRankingTest, ForcedOutcomesOfTheChaseDecideOnlyTheStatus)
{
    for (std::uint32_t forced = 1; forced <= 5; ++forced) {
        SCOPED_TRACE(forced);
        League league({{1, 3}, {2, 4}}, CAppRaceRanking::kPlayModeChase);
        league.data.FindRacerData(1)->SetPosition(7);
        league.data.m_uiForcedResult = forced;
        std::vector<SRaceRankingRacer> racers = {Racer(1, false, 0, 0.0f, 3), Racer(2, false, 1, 0.0f, 4)};
        CAppRaceRanking().Rank(racers, league.data, 54.0f, 3);
        EXPECT_EQ(league.Record(1).GetStatus(), forced <= 2 ? 0u : 2u);
        EXPECT_EQ(league.Record(2).GetStatus(), forced <= 2 ? 2u : 0u);
        EXPECT_EQ(league.Record(1).GetPosition(), 7u);
        EXPECT_EQ(league.data.m_uiForcedResult, 0u);
    }
}

// Finished cars by their place, then cars still racing by their (estimated)
// race time, equal keys in racer order, and a total loss behind them all
// with status 1, time 0 and its best lap; a result not driven reports the
// best lap as 3000.
TEST(RaceRankingTest, RanksFinishedThenRacingThenWrecked)
{
    League league({{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}});
    std::vector<SRaceRankingRacer> racers = {Racer(1, false, 3, 95.0f), Racer(2, true, 1, 91.0f),
                                             Racer(3, false, 4, 95.0f), Racer(4, true, 0, 90.0f),
                                             Racer(5, false, 2, 93.0f), Racer(6, false, 5, 10.0f)};
    racers[5].m_bTotalLoss = true;
    racers[5].m_fBestLap = 41.0f;
    // Finish states 3 and 4 were not driven: their best lap reads 3000;
    // other states keep the lap driven.
    racers[0].m_iFinishState = 3;
    racers[2].m_iFinishState = 4;
    racers[4].m_iFinishState = 5;
    CAppRaceRanking ranking;
    ranking.Rank(racers, league.data, 0.0f, 3);
    const std::uint32_t expected[] = {4, 2, 5, 1, 3, 6};
    for (std::uint32_t position = 1; position <= 6; ++position)
        EXPECT_EQ(league.Record(expected[position - 1]).GetPosition(), position) << position;
    EXPECT_EQ(league.Record(6).GetStatus(), 1u);
    EXPECT_EQ(league.Record(6).GetRaceTime(), 0.0f);
    EXPECT_EQ(league.Record(6).GetBestLap(), 41.0f);
    EXPECT_EQ(league.Record(1).GetBestLap(), 3000.0f);
    EXPECT_EQ(league.Record(3).GetBestLap(), 3000.0f);
    EXPECT_FLOAT_EQ(league.Record(5).GetBestLap(), 93.0f / 3.0f);
    EXPECT_EQ(league.Record(2).GetStatus(), 0u);
    EXPECT_EQ(league.Record(2).GetRaceTime(), 91.0f);
    EXPECT_FLOAT_EQ(league.Record(2).GetBestLap(), 91.0f / 3.0f);
}

// The chase: a chased car that finished unwrecked escaped (the chaser is
// last and lost); a chased car wrecked or stuck was caught (the chaser wins).
TEST(RaceRankingTest, TheChaseIsDecidedByTheChasedCar)
{
    const struct {
        const char* what;
        bool chasedFinished, chasedWrecked;
        std::uint32_t chaserPosition, chaserStatus, chasedStatus;
        std::int32_t chaserPlace, chasedPlace;
    } cases[] = {
        {"escaped", true, false, 2, 2, 0, 1, 0},
        {"wrecked", true, true, 1, 0, 1, 0, 1},
        // Neither finished: by race time.
        {"caught", false, false, 2, 0, 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        League league({{1, 3}, {2, 4}}, CAppRaceRanking::kPlayModeChase);
        std::vector<SRaceRankingRacer> racers = {Racer(1, false, 0, 60.0f, 3),
                                                 Racer(2, c.chasedFinished, 1, 50.0f, 4)};
        racers[1].m_bTotalLoss = c.chasedWrecked;
        CAppRaceRanking().Rank(racers, league.data, 0.0f, 3);
        EXPECT_EQ(league.Record(1).GetPosition(), c.chaserPosition);
        EXPECT_EQ(league.Record(1).GetStatus(), c.chaserStatus);
        EXPECT_EQ(league.Record(2).GetStatus(), c.chasedStatus);
        EXPECT_EQ(racers[0].m_iPlace, c.chaserPlace);
        EXPECT_EQ(racers[1].m_iPlace, c.chasedPlace);
    }
    // A side that never got going has lost.
    League league({{1, 3}, {2, 4}}, CAppRaceRanking::kPlayModeChase);
    std::vector<SRaceRankingRacer> racers = {Racer(1, false, 0, 60.0f, 3), Racer(2, false, 1, 50.0f, 4)};
    racers[1].m_fRaceDistance = 0.0f;
    CAppRaceRanking().Rank(racers, league.data, 0.0f, 3);
    EXPECT_EQ(league.Record(2).GetStatus(), 2u);
}

// A racer the league lists no record for (a quick start fills none) is left
// out; the others keep the places the ranking gives them. No racers: nothing
// changes, a forced outcome waits.
TEST(RaceRankingTest, RacersWithoutLeagueRecordAreLeftOut)
{
    League league({{2, 0}});
    std::vector<SRaceRankingRacer> racers = {Racer(1, true, 0, 80.0f), Racer(2, true, 1, 82.0f)};
    CAppRaceRanking ranking;
    ranking.Rank(racers, league.data, 0.0f, 3);
    EXPECT_EQ(league.Record(2).GetPosition(), 2u);
    EXPECT_EQ(ranking.GetOrder().size(), 2u);

    league.data.m_uiForcedResult = 4;
    ranking.Rank({}, league.data, 54.0f, 3);
    EXPECT_EQ(league.data.m_uiForcedResult, 4u);
    EXPECT_EQ(league.Record(2).GetPosition(), 2u);
}

// The reference of "with highscore": 0.9 x the track's, in a time trial no
// more than 0.9 x the target (a target of 0 sets none).
TEST(RaceRankingTest, ReferenceLapOfTheTrackOrTheTarget)
{
    EXPECT_FLOAT_EQ(CAppRaceRanking::ReferenceLap(60.0f, 0, 40.0f), 54.0f);
    EXPECT_FLOAT_EQ(CAppRaceRanking::ReferenceLap(60.0f, 1, 40.0f), 36.0f);
    EXPECT_FLOAT_EQ(CAppRaceRanking::ReferenceLap(60.0f, 1, 80.0f), 54.0f);
    EXPECT_FLOAT_EQ(CAppRaceRanking::ReferenceLap(60.0f, 1, 0.0f), 54.0f);
    EXPECT_FLOAT_EQ(CAppRaceRanking::ReferenceLap(0.0f, 0, 0.0f), 0.0f);
}
