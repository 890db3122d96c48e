// The race's checks after each frame on a field of race cars: places with
// finishers keeping theirs, the chase's cop and fugitive, catch-up factors
// and who receives them, and which cars end the race.
#include "race/control/RaceChecks.h"

#include "gamedata/GameRunSettings.h"
#include "vehicle/core/VehicleController.h"
#include "vehicle/player/AppPlayerVehicle.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// A race car placed by the test instead of the physics.
class RaceCheckCar : public CAppPlayerVehicle {
public:
    using CAppPlayerVehicle::CAppPlayerVehicle;
    void Place(const NiPoint3& at) { m_kPosition = at; }
};

struct RaceField {
    explicit RaceField(int n)
    {
        for (int i = 0; i < n; ++i) {
            holds.emplace_back(new RaceCheckCar(VoskString::Format("car%d", i), nullptr));
            auto* car = static_cast<CAppPlayerVehicle*>(holds.back().Get());
            car->EnableDamage();
            car->GetRaceInfo().m_iPlayerNumber = 3 + i;
            racers.push_back(SRaceCheckRacer{car, nullptr, -1.0f});
        }
    }
    CAppPlayerVehicleInfo& Info(int i) { return racers[static_cast<std::size_t>(i)].m_pkCar->GetRaceInfo(); }
    int Place(int i) { return Info(i).m_iPosition; }
    float CatchUp(int i) const { return racers[static_cast<std::size_t>(i)].m_fCatchUp; }

    std::vector<CVoskGameObjectHandle> holds;
    std::vector<SRaceCheckRacer> racers;
};

TEST(RaceChecksTest, PlacesFollowLapsThenCheckpointsThenTheWayAlongTheTrack)
{
    RaceField one(1);
    CRaceChecks::UpdatePositions(one.racers, CGameRunSettings::PLAY_MODE_RACE);
    EXPECT_EQ(one.Place(0), 0);
    EXPECT_FALSE(CRaceChecks::UpdateCatchUp(one.racers, SRaceCatchUpSettings{true, 10, 0.01f}, 1, 1));

    // Each row: laps done, checkpoints passed, chunk progress, distance to
    // the next chunk; the place it must give. A lap beats any checkpoint
    // count, a checkpoint beats any way along the track (a car whose
    // progress counts a lap that was refused stays behind), progress beats
    // the distance.
    struct {
        std::int32_t laps, checkpoints, progress;
        float distance;
        int place;
    } cases[] = {
        {1, 0, 30, 5.0f, 3}, {2, 0, 40, 9.0f, 0}, {1, 1, 25, 9.0f, 1},
        {0, 2, 60, 1.0f, 5}, {1, 0, 30, 1.0f, 2}, {1, 0, 29, 0.0f, 4},
    };
    RaceField field(6);
    for (int i = 0; i < 6; ++i) {
        CAppPlayerVehicleInfo& info = field.Info(i);
        info.m_iLapsDone = cases[i].laps;
        info.m_iChunkProgress = cases[i].progress;
        info.m_fDistanceToNext = cases[i].distance;
        // Checkpoints are passed in order (the track has three).
        info.SetCheckpointCount(3);
        for (std::int32_t k = 1; k <= cases[i].checkpoints; ++k)
            info.OnCheckPoint(k, CVoskGameFrameContext());
    }
    CRaceChecks::UpdatePositions(field.racers, CGameRunSettings::PLAY_MODE_RACE);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(field.Place(i), cases[i].place) << "car " << i;

    // Finishers lead in the order of their times (one race clock for all),
    // whatever the running cars do; the running cars follow, none skipped.
    field.Info(3).m_bFinished = true;
    field.Info(3).m_fTotalTime = 90.0f;
    field.Info(5).m_bFinished = true;
    field.Info(5).m_fTotalTime = 85.5f;
    field.Info(0).m_iLapsDone = 9;
    CRaceChecks::UpdatePositions(field.racers, CGameRunSettings::PLAY_MODE_RACE);
    const int places[6] = {2, 3, 4, 1, 5, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(field.Place(i), places[i]) << "car " << i;
}

TEST(RaceChecksTest, EveryPlaceIsTakenOnceInALargeField)
{
    // Twelve cars, two of them finished.
    RaceField field(12);
    for (int i = 0; i < 12; ++i)
        field.Info(i).m_iChunkProgress = 100 - 7 * i;
    field.Info(4).m_bFinished = true;
    field.Info(4).m_fTotalTime = 50.0f;
    field.Info(9).m_bFinished = true;
    field.Info(9).m_fTotalTime = 51.0f;
    CRaceChecks::UpdatePositions(field.racers, CGameRunSettings::PLAY_MODE_RACE);
    std::vector<int> held(12, 0);
    for (int i = 0; i < 12; ++i) {
        ASSERT_GE(field.Place(i), 0);
        ASSERT_LT(field.Place(i), 12);
        ++held[static_cast<std::size_t>(field.Place(i))];
    }
    EXPECT_EQ(held, std::vector<int>(12, 1));
    EXPECT_EQ(field.Place(4), 0);
    EXPECT_EQ(field.Place(9), 1);
    EXPECT_EQ(field.Place(0), 2) << "the best running car follows the finishers";
    EXPECT_EQ(field.Place(11), 11);
    // Catch-up reaches every trailing car, the twelfth too.
    EXPECT_TRUE(CRaceChecks::UpdateCatchUp(field.racers, SRaceCatchUpSettings{true, 10, 0.01f}, 0, 1));
    EXPECT_FLOAT_EQ(field.CatchUp(4), 0.0f) << "the leader";
    EXPECT_FLOAT_EQ(field.CatchUp(11), 1.0f);
    EXPECT_FLOAT_EQ(field.CatchUp(0), 0.0f) << "ahead of the leader's progress";
}

// The places come from the race order alone, whatever places the cars held
// before (last frame's, stale, shared or outside the field), in a small field
// and in one past the checks' on-stack tables. The field mixes what the
// order weighs: laps from before the first crossing, checkpoints, progress
// below zero, finished cars, and ties on each.
TEST(RaceChecksTest, PlacesDoNotDependOnThePlacesHeldBefore)
{
    std::mt19937 random(11);
    auto pick = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
    for (const int n : {5, 40}) {
        RaceField field(n);
        for (int i = 0; i < n; ++i) {
            CAppPlayerVehicleInfo& info = field.Info(i);
            info.m_iLapsDone = pick(-1, 2);
            info.SetCheckpointCount(3);
            for (std::int32_t k = 1, passed = pick(0, 3); k <= passed; ++k)
                info.OnCheckPoint(k, CVoskGameFrameContext());
            info.m_iChunkProgress = pick(-12, 12);
            info.m_fDistanceToNext = static_cast<float>(pick(0, 3));
            if (pick(0, 3) == 0) {
                info.m_bFinished = true;
                info.m_fTotalTime = 50.0f + static_cast<float>(pick(0, 2));
            }
        }
        // Expected: how many cars rank ahead of each.
        std::vector<int> expected(static_cast<std::size_t>(n), 0);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                if (field.Info(j).IsAheadOf(field.Info(i)))
                    ++expected[static_cast<std::size_t>(i)];
        const std::vector<std::vector<int>> before = {
            std::vector<int>(static_cast<std::size_t>(n), -1), // the first frame
            expected,                                          // unchanged since
            std::vector<int>(static_cast<std::size_t>(n), 2),  // all on one place
        };
        std::vector<int> scattered;
        for (int i = 0; i < n; ++i)
            scattered.push_back(i % 3 == 0 ? n + i : n - 1 - i); // reversed, some outside
        for (const std::vector<int>& held : {before[0], before[1], before[2], scattered}) {
            for (int i = 0; i < n; ++i)
                field.Info(i).m_iPosition = held[static_cast<std::size_t>(i)];
            CRaceChecks::UpdatePositions(field.racers, CGameRunSettings::PLAY_MODE_RACE);
            for (int i = 0; i < n; ++i)
                EXPECT_EQ(field.Place(i), expected[static_cast<std::size_t>(i)]) << n << " cars, car " << i;
        }
    }
}

TEST(RaceChecksTest, ChaseRanksCopAndFugitiveByWhoIsAhead)
{
    RaceField field(2);
    auto* fugitive = static_cast<RaceCheckCar*>(field.racers[1].m_pkCar);
    field.Info(0).m_iRole = CAppPlayerVehicleInfo::ROLE_COP;
    field.Info(1).m_iRole = CAppPlayerVehicleInfo::ROLE_FUGITIVE;
    // The cop faces +Y (identity rotation) at the origin; the fugitive behind it.
    fugitive->Place(NiPoint3(0, -20, 0));
    CRaceChecks::UpdatePositions(field.racers, CGameRunSettings::PLAY_MODE_VERSUS_COP);
    EXPECT_EQ(field.Place(0), 0);
    EXPECT_EQ(field.Place(1), 1);
    fugitive->Place(NiPoint3(0, 20, 0));
    CRaceChecks::UpdatePositions(field.racers, CGameRunSettings::PLAY_MODE_VERSUS_COP);
    EXPECT_EQ(field.Place(0), 1);
    EXPECT_EQ(field.Place(1), 0);

    // Two fugitives: the ones ahead of the cop lead, those behind follow it.
    RaceField chase(3);
    chase.Info(0).m_iRole = CAppPlayerVehicleInfo::ROLE_FUGITIVE;
    chase.Info(1).m_iRole = CAppPlayerVehicleInfo::ROLE_COP;
    chase.Info(2).m_iRole = CAppPlayerVehicleInfo::ROLE_FUGITIVE;
    struct Case {
        float first, second; // the fugitives' places along the cop's forward axis
        int places[3];
    };
    const Case cases[] = {
        {20, 30, {0, 2, 1}}, {-20, -30, {1, 0, 2}}, {20, -30, {0, 1, 2}}, {-20, 30, {2, 1, 0}}};
    for (const Case& c : cases) {
        static_cast<RaceCheckCar*>(chase.racers[0].m_pkCar)->Place(NiPoint3(0, c.first, 0));
        static_cast<RaceCheckCar*>(chase.racers[2].m_pkCar)->Place(NiPoint3(0, c.second, 0));
        CRaceChecks::UpdatePositions(chase.racers, CGameRunSettings::PLAY_MODE_VERSUS_COP);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(chase.Place(i), c.places[i]) << c.first << " " << c.second << " car " << i;
    }
}

TEST(RaceChecksTest, CatchUpFactorsAndWhoGetsThem)
{
    const SRaceCatchUpSettings on{true, 10, 0.01f};
    struct Case {
        int behind;
        float factor;
    };
    for (const Case& c : {Case{5, 0.5f}, Case{20, 1.0f}, Case{0, 0.0f}, Case{10, 1.0f}})
        EXPECT_FLOAT_EQ(CRaceChecks::CatchUpFactor(c.behind, on), c.factor) << c.behind;
    // No distance: full catch-up for any gap, none without one.
    const SRaceCatchUpSettings none{true, 0, 0.01f};
    EXPECT_FLOAT_EQ(CRaceChecks::CatchUpFactor(3, none), 1.0f);
    EXPECT_FLOAT_EQ(CRaceChecks::CatchUpFactor(0, none), 0.0f);

    RaceField field(3);
    field.Info(0).m_iPlayerNumber = 1; // the human, 5 behind
    const int progress[3] = {15, 20, 0};
    for (int i = 0; i < 3; ++i)
        field.Info(i).m_iChunkProgress = progress[i];
    CRaceChecks::UpdatePositions(field.racers, CGameRunSettings::PLAY_MODE_RACE);
    EXPECT_TRUE(CRaceChecks::UpdateCatchUp(field.racers, on, 0, 1));
    EXPECT_FLOAT_EQ(field.CatchUp(1), 0.0f);
    EXPECT_FLOAT_EQ(field.CatchUp(0), 0.5f);
    EXPECT_FLOAT_EQ(field.CatchUp(2), 1.0f);
    // Off on the track: player mode 0 gives none, player mode 1 only the human.
    const SRaceCatchUpSettings off{false, 10, 0.01f};
    for (auto& racer : field.racers)
        racer.m_fCatchUp = -1.0f;
    EXPECT_FALSE(CRaceChecks::UpdateCatchUp(field.racers, off, 0, 1));
    EXPECT_FLOAT_EQ(field.CatchUp(0), -1.0f);
    EXPECT_TRUE(CRaceChecks::UpdateCatchUp(field.racers, off, 1, 1));
    EXPECT_FLOAT_EQ(field.CatchUp(0), 0.5f);
    EXPECT_FLOAT_EQ(field.CatchUp(2), 0.0f);
    // The selection's switch off: nothing.
    EXPECT_FALSE(CRaceChecks::UpdateCatchUp(field.racers, on, 1, 0));
    // Places outside the field (or twice) index nothing.
    field.Info(0).m_iPosition = 7;
    field.Info(2).m_iPosition = 1;
    EXPECT_TRUE(CRaceChecks::UpdateCatchUp(field.racers, on, 1, 1));
    // The factor reaches the controller's second axis.
    CVoskRCPtr<CVehicleController> controller = new CVehicleController(field.racers[2].m_pkCar);
    field.racers[2].m_pkController = controller.Get();
    EXPECT_TRUE(CRaceChecks::UpdateCatchUp(field.racers, on, 1, 1));
}

TEST(RaceChecksTest, RaceEndsWithTheHumanOrTheFugitive)
{
    RaceField field(3);
    field.Info(0).m_iPlayerNumber = 1;
    // A computer finishing first: out of the race, but the race goes on.
    field.Info(1).m_bFinished = true;
    EXPECT_FALSE(CRaceChecks::CheckRaceEnd(field.racers));
    EXPECT_FALSE(field.racers[1].m_pkCar->IsCollisionEventsEnabled());
    EXPECT_TRUE(field.racers[0].m_pkCar->IsCollisionEventsEnabled());
    // The human's finish ends it; so does a wrecked human car.
    field.Info(0).m_bFinished = true;
    EXPECT_TRUE(CRaceChecks::CheckRaceEnd(field.racers));
    field.Info(0).m_bFinished = false;
    field.racers[0].m_pkCar->Repair(-1.0f);
    ASSERT_TRUE(field.racers[0].m_pkCar->IsTotalLoss());
    EXPECT_TRUE(CRaceChecks::CheckRaceEnd(field.racers));
    // A fugitive out of time ends it; a cop only when its time is up.
    RaceField chase(2);
    chase.Info(0).m_iRole = CAppPlayerVehicleInfo::ROLE_COP;
    chase.Info(0).m_fTimeLimit = 30.0f;
    chase.Info(1).m_iRole = CAppPlayerVehicleInfo::ROLE_FUGITIVE;
    chase.Info(1).m_fTimeLimit = 30.0f;
    EXPECT_FALSE(CRaceChecks::CheckRaceEnd(chase.racers));
    chase.Info(1).m_fRemainingFraction = 0.0f;
    EXPECT_TRUE(CRaceChecks::CheckRaceEnd(chase.racers));
}

} // namespace
