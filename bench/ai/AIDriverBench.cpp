// AI drivers. BM_AIFrame: 10 opponents on the demo track's waypoints (their
// cars moved round the ring by the benchmark, a human's car to catch up
// with), 10,000 frames of goal switch, path, speed plan, steering and
// catch-up per iteration, beside BM_PlainAIFrame: a plain loop that walks the
// same look-ahead waypoints (for the path and for the goal's corner rating),
// sorts the same candidate speeds with std::sort, looks along the same legs
// for a straight road, looks at the same cars ahead, takes the chunks to the
// human's car and the catch-up sine, evaluates the same steering formula and
// writes each car's controls. The cars are registered on their waypoints
// (the nearest, one ahead and one behind) as a race registers them, each
// frame on both sides. Each driver keeps its path between frames and builds
// it again when its car reaches another waypoint or (its path keeping off
// occupied waypoints) any car moves on to other waypoints.
// Goal: at most 2 x, and under 20 microseconds per driver per frame.
// BM_LoadDrivers: 10 drivers load their settings files (goal list, cornering
// table, handbrake, catch-up; the keys the files lack take their defaults in
// memory at each load, as in the game) beside BM_ParseFilesOnly, the same
// files parsed by the ini parser alone. Goal: at most 1.5 x.
#include "../BenchCount.h"
#include "../BenchMain.h"

#include "TrackMaker.h"
#include "ai/drivers/AIVehicleDriverOpponent.h"
#include "engine/core/VoskNiFileCreator.h"
#include "foundation/VoskFileProvider.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskIniFileSystem.h"
#include "foundation/VoskVfs.h"
#include "level/RaceGameLevel.h"
#include "level/VoskRaceChunkSystem.h"
#include "level/VoskRaceChunkVizMgr.h"
#include "level/VoskRandom.h"
#include "level/VoskWaypointSystem.h"
#include "vehicle/core/VehicleController.h"
#include "vehicle/core/VehicleControllerStrategy.h"
#include "vehicle/player/AppHumanVehicleDriver.h"
#include "vehicle/player/AppPlayerVehicle.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kDrivers = 10;
const int kFrames = BenchWork<int>(10000, 300);
// Evenly spaced stations and chunks round the demo track's centre line.
constexpr int kStations = 50;
constexpr float kStep = content::kTrackLength / kStations;
constexpr float kChunkLength = content::kTrackLength / content::kTrackChunks;

double g_fAIFrame = 0.0, g_fPlainFrame = 0.0, g_fLoad = 0.0, g_fParse = 0.0;
// The share of driver frames that built their path afresh.
double g_fPathBuilds = 0.0;
std::string g_kFolder;

// A race car the benchmark moves round the ring at its own pace.
class BenchAICar : public CAppPlayerVehicle {
public:
    explicit BenchAICar(CVoskGameLevel* level) : CAppPlayerVehicle(VoskString("car"), nullptr)
    {
        SetInfoUpdateEnabled(false);
        level->AddGameObject(this);
        SetWaypointSlots(1, 1);
    }
    // Moves the car and registers it on its waypoints, as a race car's
    // update does.
    void Place(float s, float lateral, float speed)
    {
        const content::TrackFrame frame = content::TrackFrameAt(std::fmod(s, content::kTrackLength));
        m_kPosition = frame.Across(lateral, 2.0f);
        const NiPoint3 f = frame.forward;
        m_kRotation = NiMatrix3(f.y, f.x, 0, -f.x, f.y, 0, 0, 0, 1);
        m_kVelocity = f * speed;
        m_kLocalVelocity = NiPoint3(0, speed, 0);
        m_fSpeed = speed;
        GetRaceInfo().m_iChunkProgress = static_cast<std::int32_t>(s / kChunkLength);
        GetRaceInfo().m_iLapsOfRace = 3;
        UpdateWaypoints(GetLevel());
    }
    void Update(const CVoskGameFrameContext&) override {}
};

void WriteFile(const std::string& name, const std::string& text)
{
    std::ofstream(g_kFolder + "/data/ini/" + name, std::ios::binary) << text;
}

void WriteSettings()
{
    std::string catchup;
    for (int i = 1; i <= 3; ++i)
        catchup += "[CatchupDifficulty" + std::to_string(i) + "]\nMaxChunksAhead=15\nMaxChunksBehind=10\n";
    const std::string goals = "[Goals]\nCount=1\n0=Drive, 1.0\n[Handbrake]\nUse=1\nDurationSecs=0.3\n"
                              "MinSpeedKmph=90\n[GoalDrive]\nUseCatchup=1\n" +
                              catchup + "[General]\nName=Rival\n";
    WriteFile("AI.INI",
              "[GoalsOfDefaultDriver]\nCount=1\n0=Drive, 1.0\n[Phantom]\nMaxSpeed=20\nMaxOffset=100\n" +
                  catchup);
    for (int c = 0; c < kDrivers; ++c)
        WriteFile("AICharacter" + std::to_string(c) + ".ini", goals);
    std::string curves = "[kestrel]\nCurveSpeedCount=40\nCurveSpeedFactor=1.0\n";
    for (int i = 0; i < 40; ++i)
        curves += "CurveSpeed" + std::to_string(i) + "=" + std::to_string(std::max(30, 4 * i)) + "\n";
    curves +=
        "MaxDeceleration=-0.3\nWPLookAheadCount=6\nMaxStraightAheadDot=0.95\nDampingMinSpeedForward=100\n"
        "DampingMinSpeedBackward=3\nDriveSystemType=1\n";
    WriteFile("CurveData.INI", curves);
}

void CloseFiles()
{
    CVoskIniFileSystem::PurgeUnused();
    CVoskIniFileSystem::CloseFile("data/ini/AI.INI");
    CVoskIniFileSystem::CloseFile("data/ini/CurveData.INI");
    for (int c = 0; c < kDrivers; ++c)
        CVoskIniFileSystem::CloseFile(("data/ini/AICharacter" + std::to_string(c) + ".ini").c_str());
    CVoskIniFileSystem::PurgeUnused();
}

// The demo track's waypoints: a pair (left and right lane) at each of its 20
// stations, and its 12 race chunks.
struct SDemoRace {
    CVoskRCPtr<CRaceGameLevel> level = new CRaceGameLevel(nullptr, 0);
    std::vector<BenchAICar*> cars;
    std::vector<CAIVehicleDriverOpponent*> drivers;
    BenchAICar* player = nullptr;

    SDemoRace()
    {
        auto* viz = new CVoskRaceChunkVizMgr(false, false);
        level->SetVizMgr(viz, 0);
        for (int i = 0; i < content::kTrackChunks; ++i)
            viz->GetChunkSystem()->AddChunk(content::TrackFrameAt(i * kChunkLength).centre);
        std::vector<CVoskGameObjectWaypoint*> all(2 * kStations);
        for (auto& w : all)
            w = new CVoskGameObjectWaypoint;
        const int n = kStations;
        for (int k = 0; k < n; ++k)
            for (int side = 0; side < 2; ++side) {
                CVoskGameObjectWaypoint* w = all[2 * k + side];
                w->m_sNumber = static_cast<std::int16_t>(2 * k + side);
                w->m_sChunk = static_cast<std::int16_t>(k * kStep / kChunkLength);
                w->m_cRoad = static_cast<std::int8_t>(side);
                w->m_usFlags =
                    CVoskGameObjectWaypoint::WT_ALLOW_RACERS | CVoskGameObjectWaypoint::WT_ALLOW_TRAFFIC;
                w->m_kPosition = content::TrackFrameAt(k * kStep).Across(side == 0 ? -30.0f : 30.0f, 2.0f);
                w->m_pkNext = all[2 * ((k + 1) % n) + side];
                w->m_pkPrev = all[2 * ((k + n - 1) % n) + side];
                if (side == 0)
                    w->m_pkRight = all[2 * k + 1];
                else
                    w->m_pkLeft = all[2 * k];
            }
        for (CVoskGameObjectWaypoint* w : all)
            w->ComputeTurnRadii(level.Get());
        CVoskArray<CVoskGameObjectWaypoint*> list;
        for (CVoskGameObjectWaypoint* w : all)
            list.Add(w);
        level->GetWaypointSystem()->AdoptWaypoints(list);

        player = new BenchAICar(level.Get());
        auto* human = new CAppHumanVehicleDriver(VoskString("human"), nullptr);
        human->SetVehicle(player);
        level->AddGameObject(human);
        for (int c = 0; c < kDrivers; ++c) {
            auto* car = new BenchAICar(level.Get());
            auto* driver = new CAIVehicleDriverOpponent(VoskString::Format("rival%d", c), nullptr, 1,
                                                        CAIVehicleDriverOpponent::KIND_CHARACTER,
                                                        static_cast<std::uint32_t>(c));
            driver->SetVehicle(car);
            level->AddGameObject(driver);
            CVoskRCPtr<CVehicleController> controller = new CVehicleController(car);
            controller->SetStrategy(new CVehicleControllerStrategy(controller.Get(), 0, 1, 0, 1));
            driver->SetController(controller.Get());
            driver->LoadSettings(VoskString("kestrel"));
            cars.push_back(car);
            drivers.push_back(driver);
        }
        level->SetRaceRunning(1);
    }

    // Where car c is at frame f: its own pace, 30 m/s and up.
    float Distance(int c, int f) const
    {
        return 600.0f * c + (300.0f + 10.0f * c) * static_cast<float>(f) / 60.0f;
    }
    void Place(int f)
    {
        player->Place(Distance(kDrivers / 2, f), 30.0f, 30.0f);
        for (int c = 0; c < kDrivers; ++c)
            cars[c]->Place(Distance(c, f), 30.0f, 30.0f + c);
    }
};

void BM_AIFrame(benchmark::State& state)
{
    CloseFiles();
    SDemoRace race;
    double seconds = 0.0;
    const auto builds = [&race]() {
        std::uint64_t sum = 0;
        for (const CAIVehicleDriverOpponent* driver : race.drivers)
            sum += driver->GetPathBuildCount();
        return sum;
    };
    const std::uint64_t buildsBefore = builds();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < kFrames; ++f) {
            race.Place(f);
            CVoskGameFrameContext context;
            context.m_fTime = static_cast<float>(f) / 60.0f;
            context.m_fDelta = 1.0f / 60.0f;
            context.m_pkLevel = race.level.Get();
            for (CAIVehicleDriverOpponent* driver : race.drivers)
                driver->UpdateRacing(context);
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    g_fAIFrame = seconds / static_cast<double>(state.iterations());
    g_fPathBuilds = static_cast<double>(builds() - buildsBefore) /
                    (static_cast<double>(state.iterations()) * kDrivers * kFrames);
}

void BM_PlainAIFrame(benchmark::State& state)
{
    CloseFiles();
    SDemoRace race;
    const CAIVehicleDriverOpponent& model = *race.drivers[0];
    std::vector<float> speeds;
    std::vector<NiPoint3> points;
    // The controls each car is handed, as the real drivers write them.
    struct SPlainControls {
        float steer = 0.0f, throttle = 0.0f, brake = 0.0f;
        int gear = 0;
    };
    std::vector<SPlainControls> controls(race.cars.size());
    double seconds = 0.0;
    float sink = 0.0f;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < kFrames; ++f) {
            race.Place(f);
            for (std::size_t k = 0; k < race.cars.size(); ++k) {
                BenchAICar* car = race.cars[k];
                // The same look-ahead walk, planned speeds, sort and steering formula.
                const NiPoint3 q = car->GetPosition();
                const std::int32_t wanted = model.LookAheadPoints(car->GetLocalVelocity().y);
                speeds.clear();
                points.clear();
                float distance = 0.0f;
                NiPoint3 from = q;
                const CVoskGameObjectWaypoint* w = car->GetCurrentWaypoint();
                for (std::int32_t i = 0; i < wanted && w->m_pkNext; ++i) {
                    const CVoskGameObjectWaypoint* next = w->m_pkNext;
                    distance += (next->m_kPosition - from).Length();
                    from = next->m_kPosition;
                    points.push_back(from);
                    const float c = model.CurveSpeedOfClass(model.CurveClassOfRadius(w->m_fNextRadius, true));
                    speeds.push_back(
                        std::sqrt(std::max(c * c - 2.0f * model.m_fMaxDeceleration * distance, 0.0f)));
                    w = next;
                }
                std::sort(speeds.begin(), speeds.end());
                // The straight-road look: each leg's direction against the one before.
                NiPoint3 heading = car->GetVelocity();
                heading = heading / heading.Length();
                NiPoint3 at = q;
                for (const NiPoint3& p : points) {
                    NiPoint3 u = p - at;
                    u = u / u.Length();
                    if (std::fabs(u.Dot(heading)) < model.m_fMaxStraightAheadDot)
                        break;
                    at = p;
                    heading = u;
                }
                sink += heading.x;
                // The corner speed of the goal's rating: the same walk again.
                float corner = 1000.0f;
                w = car->GetCurrentWaypoint();
                for (std::int32_t i = 0; i < wanted && w->m_pkNext; ++i) {
                    const float c =
                        model.CurveSpeedOfClass(model.CurveClassOfRadius(w->m_pkNext->m_fNextRadius, true));
                    corner = std::min(corner,
                                      std::sqrt(std::max(c * c - 2.0f * model.m_fMaxDeceleration *
                                                                     (car->GetCurrentWaypoint()->m_kPosition -
                                                                      w->m_pkNext->m_kPosition)
                                                                         .Length(),
                                                         0.0f)));
                    w = w->m_pkNext;
                }
                // The cars ahead and the catch-up wave.
                for (BenchAICar* other : race.cars) {
                    const NiPoint3 r = other->GetPosition() - q;
                    sink += r.Length() < 250.0f ? r.Dot(car->GetVelocity()) : 0.0f;
                }
                // The catch-up: the chunks to the human's car and its wave.
                const int behind =
                    race.player->GetRaceInfo().m_iChunkProgress - car->GetRaceInfo().m_iChunkProgress;
                sink += corner + std::clamp(static_cast<float>(behind) / 10.0f, 0.0f, 1.0f) +
                        std::sin(6.2831853f * static_cast<float>(f) / 1200.0f);
                const float target = speeds.size() >= 2 ? 0.5f * (speeds[0] + speeds[1]) : speeds[0];
                const NiPoint3 d = car->GetCurrentWaypoint()->m_pkNext->m_kPosition - q;
                const NiMatrix3& r = car->GetRotation();
                const float e = std::atan2(r.GetEntry(1, 1), r.GetEntry(0, 1)) - std::atan2(d.y, d.x);
                const float s = std::clamp(-e / (3.14159265f / 6.0f), -1.0f, 1.0f);
                SPlainControls& out = controls[k];
                out = SPlainControls{};
                out.steer = s * 100.0f / (car->GetSpeed() + 100.0f);
                out.throttle = std::clamp((target - car->GetSpeed()) * 0.1f, 0.0f, 1.0f);
                out.brake = std::clamp((car->GetSpeed() - target) * 0.1f, 0.0f, 1.0f);
                out.gear = 2;
                sink += out.steer + out.throttle - out.brake + static_cast<float>(out.gear);
            }
        }
        benchmark::DoNotOptimize(sink);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    g_fPlainFrame = seconds / static_cast<double>(state.iterations());
}

void BM_LoadDrivers(benchmark::State& state)
{
    CVoskRCPtr<CRaceGameLevel> level = new CRaceGameLevel(nullptr, 0);
    double seconds = 0.0;
    for (auto _ : state) {
        CloseFiles();
        const auto start = std::chrono::steady_clock::now();
        // The drivers of a race load side by side, so the files they share
        // stay open from the first to the last (as the reference reads them
        // once); they leave the level together after.
        CAIVehicleDriverOpponent* drivers[kDrivers];
        for (int c = 0; c < kDrivers; ++c) {
            auto* driver = new CAIVehicleDriverOpponent(VoskString("rival"), nullptr, 1,
                                                        CAIVehicleDriverOpponent::KIND_CHARACTER,
                                                        static_cast<std::uint32_t>(c));
            level->AddGameObject(driver);
            driver->LoadSettings(VoskString("kestrel"));
            drivers[c] = driver;
        }
        for (CAIVehicleDriverOpponent* driver : drivers)
            level->RemoveGameObject(driver);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    g_fLoad = seconds / static_cast<double>(state.iterations());
}

void BM_ParseFilesOnly(benchmark::State& state)
{
    double seconds = 0.0;
    std::uint32_t sink = 0;
    for (auto _ : state) {
        CloseFiles();
        const auto start = std::chrono::steady_clock::now();
        // What the drivers read: each its own file, the shared game file and
        // cornering table once.
        for (int c = 0; c < kDrivers; ++c) {
            CVoskRCPtr<CVoskIniFile> file;
            CVoskIniFileSystem::GetFile(file, ("data/ini/AICharacter" + std::to_string(c) + ".ini").c_str());
            sink += file->GetSectionCount();
        }
        for (const char* name : {"data/ini/AI.INI", "data/ini/CurveData.INI"}) {
            CVoskRCPtr<CVoskIniFile> file;
            CVoskIniFileSystem::GetFile(file, name);
            sink += file->GetSectionCount();
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    benchmark::DoNotOptimize(sink);
    g_fParse = seconds / static_cast<double>(state.iterations());
}

BENCHMARK(BM_AIFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainAIFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDrivers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseFilesOnly)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    VoskPushFileProvider(new CVoskNiFileCreator);
    g_kFolder =
        (std::filesystem::temp_directory_path() / ("korvu-bench-ai-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(g_kFolder + "/data/ini");
    VfsAddPrefixDirectory("file:", (g_kFolder + "/").c_str());
    std::filesystem::current_path(g_kFolder);
    VoskRandomGlobal().Seed(1);
    WriteSettings();
    {
        // A first load names the files that lack settings (once, as the
        // game's first load does), so the timed loads print nothing.
        CVoskRCPtr<CRaceGameLevel> level = new CRaceGameLevel(nullptr, 0);
        for (int c = 0; c < kDrivers; ++c) {
            auto* driver = new CAIVehicleDriverOpponent(VoskString("rival"), nullptr, 1,
                                                        CAIVehicleDriverOpponent::KIND_CHARACTER,
                                                        static_cast<std::uint32_t>(c));
            level->AddGameObject(driver);
            driver->LoadSettings(VoskString("kestrel"));
        }
    }
    CloseFiles();
    const int result = RunBenchmarksWithLegend(
        argc, argv,
        "AI frame: 10 opponents on the demo track's waypoints, 10,000 frames, beside a plain loop of the "
        "same\n"
        "look-ahead walk, sort and steering formula (goal: at most 2 x, under 20 us per driver per frame).\n"
        "Settings: 10 drivers loading their files beside parsing the same files (goal: at most 1.5 x).\n");
    if (g_fAIFrame > 0.0 && g_fPlainFrame > 0.0)
        std::printf(
            "AI frame %.2f ms (%.2f us per driver per frame), plain %.2f ms: %.2f x (goal at most 2 x)\n",
            1e3 * g_fAIFrame, 1e6 * g_fAIFrame / (kDrivers * kFrames), 1e3 * g_fPlainFrame,
            g_fAIFrame / g_fPlainFrame);
    if (g_fAIFrame > 0.0)
        std::printf("paths built afresh in %.1f %% of the driver frames\n", 100.0 * g_fPathBuilds);
    if (g_fLoad > 0.0 && g_fParse > 0.0)
        std::printf("loading %.1f us, parsing only %.1f us: %.2f x (goal at most 1.5 x)\n", 1e6 * g_fLoad,
                    1e6 * g_fParse, g_fLoad / g_fParse);
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::filesystem::remove_all(g_kFolder);
    return result;
}
