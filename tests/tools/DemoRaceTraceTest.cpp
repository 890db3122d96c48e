// The seeded demo race as the game runs it, through its run state, against
// its trace kept in tests/tools/golden/: three opponents, traffic and police
// on, two laps, player 1's car under the autopilot, frames of 1/60 s. The
// trace holds the order at the race's end, every lap driven (to 0.05 s) and
// the places every 5 s of race time, so a change to the AI, the physics or
// the race rules that moves the race fails here. It is rewritten only on
// purpose (KORVU_UPDATE_GOLDEN=1), with the reason in the commit. The race
// runs twice: its load cooks the track's hulls and trees, and a second race
// on what was cooked runs as recorded too.
#include "TrackFilesFixture.h"

#include "app/frame/AppGameServices.h"
#include "gamedata/GameRunSettings.h"
#include "level/RaceGameLevel.h"
#include "level/VoskGameObjectPhysics.h"
#include "level/VoskRandom.h"
#include "physics/NiVoskPhysicsStreamable.h"
#include "platform/physics/PhysicsKit.h"
#include "platform/physics/PhysicsKitCooked.h"
#include "race/RaceSwitches.h"
#include "race/control/AppGameCtrl1PlayerRace.h"
#include "support/HeadlessRace.h"
#include "vehicle/core/GlobalVehicleOptions.h"
#include "vehicle/player/AppPlayerVehicle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr float kPlacesEvery = 5.0f;
constexpr std::uint32_t kTraceSeed = 1;

// A time to the trace's step of 0.05 s.
std::string TraceSeconds(float seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", std::round(double(seconds) / 0.05) * 0.05);
    return text;
}

// The game's race controller on the fixed clock, writing the trace as the
// race goes: the places after the checks of every 5 s of race time, the
// results at the race's end (before the finish hands the cars over).
class TracedRace : public CAppGameCtrl1PlayerRace {
public:
    explicit TracedRace(CGameRunSettings* run) : CAppGameCtrl1PlayerRace(run, DemoTrackSettings(), nullptr)
    {
        UseClock(std::make_unique<TrackFrameClock>());
        SetPlayerDriver(PLAYER_AUTOPILOT);
        m_kTrace << "# The seeded demo race (seed " << kTraceSeed
                 << "): three opponents, traffic and police, two laps, player 1 under the autopilot, "
                    "frames of 1/60 s; places as player numbers, lap times to 0.05 s.\n";
    }
    void PostUpdate() override
    {
        CAppGameCtrl1PlayerRace::PostUpdate();
        auto* level = dynamic_cast<CRaceGameLevel*>(GetLevel());
        if (!level || level->GetRaceRunning() != 1)
            return;
        const float now = GetClock().GetGameTime();
        if (m_fGo < 0.0f)
            m_fGo = now;
        if (now - m_fGo + 1e-4f < m_fNextPlaces)
            return;
        m_kTrace << "places at " << int(m_fNextPlaces) << " s:" << Order() << "\n";
        m_fNextPlaces += kPlacesEvery;
    }
    void NoteEnd()
    {
        m_kTrace << "order at the end:" << Order() << "\n";
        for (const SRaceCheckRacer& racer : SortedRacers()) {
            const CAppPlayerVehicleInfo& info = racer.m_pkCar->GetRaceInfo();
            m_kTrace << "player " << info.m_iPlayerNumber << " laps:";
            for (std::int32_t i = 0; i < info.GetDrivenLapCount(); ++i)
                m_kTrace << " " << TraceSeconds(info.GetLapTime(i));
            m_kTrace << (info.IsEstimated() ? " (running at the end)" : " (finished)") << "\n";
        }
    }
    std::string Trace() const { return m_kTrace.str(); }

private:
    std::vector<SRaceCheckRacer> SortedRacers() const
    {
        std::vector<SRaceCheckRacer> racers = CollectRacers();
        std::sort(racers.begin(), racers.end(), [](const SRaceCheckRacer& a, const SRaceCheckRacer& b) {
            return a.m_pkCar->GetRaceInfo().m_iPosition < b.m_pkCar->GetRaceInfo().m_iPosition;
        });
        return racers;
    }
    // The player numbers in place order.
    std::string Order() const
    {
        std::string text;
        for (const SRaceCheckRacer& racer : SortedRacers())
            text += " " + std::to_string(racer.m_pkCar->GetRaceInfo().m_iPlayerNumber);
        return text;
    }

    std::ostringstream m_kTrace;
    float m_fGo = -1.0f;
    float m_fNextPlaces = kPlacesEvery;
};

class DemoRaceTraceTest : public TrackFilesTest {
protected:
    void SetUp() override
    {
        TrackFilesTest::SetUp();
        ResetGlobalVehicleOptions();
        // Recorded with the frame's plain services, whatever ran before.
        SetAppGameServices(SAppGameServices());
    }
    void TearDown() override
    {
        ResetGlobalVehicleOptions();
        TrackFilesTest::TearDown();
    }
};

std::string RunTracedDemoRace()
{
    VoskRandomGlobal().Seed(kTraceSeed);
    ResetCollisionFlagAllocators(true);
    SRaceSwitches options;
    options.m_iLaps = 2;
    options.m_iOpponents = 3;
    CVoskRCPtr<CGameRunSettings> run = new CGameRunSettings;
    run->m_uiTimeOfDay = 0;
    FillRunFromSwitches(*run, options);
    run->m_ucTraffic = 1;
    run->m_ucPolice = 1;
    CVoskRCPtr<TracedRace> race = new TracedRace(run.Get());
    HeadlessRace runner(race.Get());
    EXPECT_TRUE(runner.RunLoading()) << runner.GetError().GetChars();
    EXPECT_TRUE(runner.RunToPhase(CAppStateGameRun::PHASE_OUTRO, 60 * 300))
        << "the race did not end in 300 s";
    race->NoteEnd();
    runner.Leave();
    return race->Trace();
}
} // namespace

std::string RecordedTrace()
{
    std::ifstream in(std::string(KORVU_TESTS_DIR) + "/tools/golden/demo-race-trace.txt", std::ios::binary);
    std::stringstream recorded;
    recorded << in.rdbuf();
    return recorded.str();
}

TEST_F(DemoRaceTraceTest, TheSeededDemoRaceRunsAsRecordedAndAgainOnItsCookedCollisionData)
{
    const std::string folder = (Dir() / "cooked").string();
    PhysKitSetCookedFolder(folder.c_str());
    const std::string trace = RunTracedDemoRace();
    ASSERT_NE(trace.find("order at the end"), std::string::npos) << trace;
    const std::string golden = std::string(KORVU_TESTS_DIR) + "/tools/golden/demo-race-trace.txt";
    const char* update = std::getenv("KORVU_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        PhysKitSetCookedFolder(nullptr);
        std::ofstream(golden, std::ios::binary) << trace;
        return;
    }
    ASSERT_TRUE(std::filesystem::exists(golden)) << "no recorded trace " << golden;
    EXPECT_EQ(trace, RecordedTrace())
        << "the seeded demo race no longer runs as recorded in " << golden
        << "; if the change is meant, record it again with KORVU_UPDATE_GOLDEN=1 "
           "and say why in the commit";

    // The hulls and trees the race's load cooked, taken by the next load,
    // give the same race.
    auto files = [&folder] {
        std::map<std::string, std::filesystem::file_time_type> written;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            written[entry.path().filename().string()] = entry.last_write_time();
        return written;
    };
    // The records, those of the track's bundle counted one by one.
    auto recordCount = [&folder] {
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().extension() != ".bundle") {
                ++count;
                continue;
            }
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string bytes(std::istreambuf_iterator<char>(in), {});
            std::vector<physkit::cooked::SBundleRecord> records;
            std::string why;
            EXPECT_TRUE(physkit::cooked::DecodeBundle(bytes.data(), bytes.size(), records, why)) << why;
            count += records.size();
        }
        return count;
    };
    const auto cooked = files();
    const std::size_t records = recordCount();
    const std::string again = RunTracedDemoRace();
    PhysKitSetCookedFolder(nullptr);
    EXPECT_GT(records, 100u) << "the track's hulls and trees were cooked";
    EXPECT_LE(cooked.size(), 5u) << "the track's records are kept in its bundle";
    EXPECT_EQ(files(), cooked) << "the second load took them all, writing none again";
    EXPECT_EQ(again, RecordedTrace());
}
